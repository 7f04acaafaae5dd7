/*
 * Reads the audio settings of a voice from JSON, writes them back, and converts them to and from
 * an effect chain. Reading is lenient: a value of the wrong type or not finite is passed over, and
 * numbers are clamped and rounded, so one bad field does not spoil the rest. The chain conversions
 * go through the same JSON shape, which means that the reader, the writer and the chain code must
 * agree on the key names.
 */
#include "kavro_core/sound/voice_audio.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::sound::voice_audio {

namespace {

double tenth(double x, double lo, double hi) {
    // Halves round upwards: -6.25 becomes -6.2.
    const double v = std::floor(std::clamp(x, lo, hi) * 10 + 0.5) / 10;
    return v == 0 ? 0.0 : v;  // -0 is written as 0
}

std::optional<double> strength_of(const json::Value* value) {
    if (!value || !value->is_object()) return std::nullopt;
    const auto s = json::num_of(value->get_object(), "strength");
    // Infinity is refused before the clamp, which would otherwise turn it into a limit.
    if (!s || !std::isfinite(*s)) return std::nullopt;
    // A whole number from 0 to 100, so 42.5 becomes 43.
    return std::floor(std::clamp(*s, 0.0, 100.0) + 0.5);
}

json::Object strength_value(double s) {
    json::Object o;
    o["strength"] = json::num_value(s);
    return o;
}

}  // namespace

std::optional<double> denoise_of(const json::Value* value) { return strength_of(value); }

std::optional<VoiceAudio> voice_audio_of(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    const json::Object& o = value.get_object();
    VoiceAudio a;
    const auto finite = [&](std::string_view key) -> std::optional<double> {
        const auto n = json::num_of(o, key);
        if (n && std::isfinite(*n)) return n;
        return std::nullopt;
    };
    if (const auto v = finite("volumeDb")) a.volume_db = tenth(*v, -60, 20);
    if (const auto v = finite("fadeIn")) a.fade_in = tenth(*v, 0, 10);
    if (const auto v = finite("fadeOut")) a.fade_out = tenth(*v, 0, 10);
    if (const json::Value* n = o.if_contains("normalize"); n && n->is_bool()) a.normalize = n->get_bool();
    // A denoise strength of 0 is kept, unlike one of 0 for voiceEnhance, which leaves that field
    // unset.
    a.denoise = strength_of(o.if_contains("denoise"));
    if (const json::Value* v = o.if_contains("voice")) {
        if (const auto fx = chain::voice_fx_of(*v)) a.voice = fx->first, a.voice_strength = fx->second;
    }
    if (const json::Value* fx = o.if_contains("fx")) {
        if (auto c = chain::fx_list_of(*fx); c && !c->empty()) a.fx = std::move(*c);
    }
    if (const auto e = strength_of(o.if_contains("voiceEnhance")); e && *e > 0) a.voice_enhance = e;
    // Settings that all come out at their defaults count as none, so an empty object and one
    // holding only bad values both give nullopt.
    if (a == VoiceAudio{}) return std::nullopt;
    return a;
}

json::Object VoiceAudio::to_value() const {
    json::Object o;
    o["volumeDb"] = json::num_value(volume_db);
    o["fadeIn"] = json::num_value(fade_in);
    o["fadeOut"] = json::num_value(fade_out);
    o["normalize"] = normalize;
    // The four fields above are written even at their defaults; the optional ones appear only when
    // set, as an absent key reads back as unset.
    if (denoise) o["denoise"] = strength_value(*denoise);
    if (voice) {
        json::Object v;
        v["kind"] = voice->key();
        v["strength"] = json::num_value(voice_strength);
        o["voice"] = std::move(v);
    }
    if (fx) {
        json::Array steps;
        for (const chain::SoundFx& s : *fx) steps.push_back(s.to_value());
        o["fx"] = std::move(steps);
    }
    if (voice_enhance) o["voiceEnhance"] = strength_value(*voice_enhance);
    return o;
}

chain::Chain VoiceAudio::chain() const { return chain::chain_of(to_value()); }

VoiceAudio VoiceAudio::with_chain(const chain::Chain& c) const {
    // Starting from an empty object, only what the chain itself holds can come back below.
    const json::Object o = chain::with_chain(json::Object{}, c);
    VoiceAudio out = *this;
    // Cleared first, so that a chain without a voice or effects removes the old ones. The volume,
    // fades, normalize, denoise and voice_enhance of this object carry over.
    out.voice.reset();
    out.voice_strength = 0;
    out.fx.reset();
    if (const json::Value* v = o.if_contains("voice")) {
        if (const auto fx = chain::voice_fx_of(*v)) out.voice = fx->first, out.voice_strength = fx->second;
    }
    if (const json::Value* fx = o.if_contains("fx")) out.fx = chain::fx_list_of(*fx);
    return out;
}

}  // namespace kavro_core::sound::voice_audio

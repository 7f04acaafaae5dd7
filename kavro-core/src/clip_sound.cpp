/*
 * Reads and edits the sound stored with a clip. The active sound is kept under "sound" and a
 * parked one under "soundOff"; both are read by the same checked reader, and put_sound and
 * park_sound each leave at most one of the two behind. sound_settings_of turns loosely typed
 * settings into plain values, with a fallback for each one it can't use.
 */
#include "kavro_core/clip_sound.h"

#include "kavro_core/keyframes.h"
#include "kavro_core/sound/voice_audio.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::clip_sound {

namespace {

std::optional<ClipSound> read_member(const json::Kept& extra, std::string_view key) {
    auto it = extra.find(key);
    if (it == extra.end() || !it->value().is_object()) return std::nullopt;
    const json::Object& stored = it->value().get_object();

    auto volume = json::num_of(stored, "volumeDb");
    // Written so that NaN is refused too.
    if (!volume || !(*volume >= MIN_VOLUME_DB && *volume <= MAX_VOLUME_DB)) return std::nullopt;

    ClipSound sound;
    sound.volume_db = *volume;
    for (const auto& member : stored) {
        // Only members named in CHAIN_KEYS are carried over, and their values are taken unchecked.
        if (std::find(CHAIN_KEYS.begin(), CHAIN_KEYS.end(), std::string_view(member.key())) != CHAIN_KEYS.end()) {
            sound.chain.emplace(member.key(), member.value());
        }
    }
    return sound;
}

std::optional<std::uint64_t> stream_of(const json::Value* v) {
    // The JSON value may hold an integer as signed or unsigned, so both forms are tried. Accepted
    // numbers run from 0 to 63; a number held as a double gives none.
    if (v == nullptr) return std::nullopt;
    if (v->is_uint64() && v->get_uint64() < 64) return v->get_uint64();
    if (v->is_int64() && v->get_int64() >= 0 && v->get_int64() < 64) return static_cast<std::uint64_t>(v->get_int64());
    return std::nullopt;
}

std::optional<double> strength_of(const json::Value* v) {
    const auto s = sound::voice_audio::denoise_of(v);
    // A strength of zero becomes none here. switch_strengths_of calls denoise_of directly and so
    // has no such filter.
    if (s && *s > 0) return s;
    return std::nullopt;
}

}  // namespace

SoundSettings sound_settings_of(const json::Object& settings) {
    SoundSettings out;
    // Pan is stored in hundredths: 50 becomes 0.5 and 250 is clamped to 1.0.
    if (const auto p = json::num_of(settings, "pan"); p && std::isfinite(*p)) out.pan = std::clamp(*p / 100, -1.0, 1.0);
    const auto fill = json::str_of(settings, "fill");
    out.fill = fill == "left" ? 0 : fill == "right" ? 1 : 2;
    out.track = stream_of(settings.if_contains("track"));
    const auto isolate = json::str_of(settings, "isolate");
    out.isolate = isolate == "voice" ? Isolate::Voice : isolate == "background" ? Isolate::Background : Isolate::None;
    out.denoise = strength_of(settings.if_contains("denoise"));
    out.voice_enhance = strength_of(settings.if_contains("voiceEnhance"));
    return out;
}

std::optional<ClipSound> clip_sound_of(const json::Kept& extra) { return read_member(extra, "sound"); }

std::optional<ClipSound> clip_sound_off_of(const json::Kept& extra) { return read_member(extra, "soundOff"); }

SwitchStrengths switch_strengths_of(const json::Object& chain) {
    return {sound::voice_audio::denoise_of(chain.if_contains("denoise")),
            sound::voice_audio::denoise_of(chain.if_contains("voiceEnhance"))};
}

const json::Value* stored_pan(const json::Object& chain) { return chain.if_contains("pan"); }

void put_sound(json::Object& extra, const std::optional<json::Object>& sound) {
    json::remove(extra, "soundOff");
    if (sound) {
        json::set(extra, "sound", *sound);
        return;
    }
    json::remove(extra, "sound");
    // Volume key frames go together with the sound. Other properties keep theirs, and the
    // key-frame object is removed once nothing is left in it.
    if (auto* keys = extra.if_contains(keyframes::KEYS); keys != nullptr && keys->is_object()) {
        json::remove(keys->get_object(), "volume");
        if (keys->get_object().empty()) json::remove(extra, keyframes::KEYS);
    }
}

void park_sound(json::Object& extra) {
    const json::Value* sound = extra.if_contains("sound");
    if (sound == nullptr) return;
    // The copy has to come before the removal, since sound points into extra.
    json::Value parked = *sound;
    json::remove(extra, "sound");
    json::set(extra, "soundOff", std::move(parked));
}

double nudged_volume(double volume_db, double step_db) {
    // Clamped first, then rounded to a tenth: -3.04 with a step of 0.5 is -2.54 and becomes -2.5,
    // if the limits allow it.
    return std::round(std::clamp(volume_db + step_db, MIN_VOLUME_DB, MAX_VOLUME_DB) * 10) / 10;
}

void nudge_volume(json::Kept& extra, double step_db) {
    const json::Value* sound = extra.if_contains("sound");
    if (sound == nullptr || !sound->is_object()) return;
    const json::Value* old = sound->get_object().if_contains("volumeDb");
    const double was = old != nullptr && old->is_number() ? old->to_number<double>() : 0;
    const double now = nudged_volume(was, step_db);
    // edit() is reached only when the number changes or none was stored, so a nudge without effect
    // leaves extra alone.
    if (old == nullptr || !old->is_number() || now != was) extra.edit().at("sound").get_object()["volumeDb"] = now;
}

}  // namespace kavro_core::clip_sound

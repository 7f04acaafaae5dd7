/*
 * Turns a voice into one of ten characters, at a strength from 0 to 100 and with optional settings
 * for each kind. Tables hold the range, step and default of each setting; the cleaner uses them to
 * bring outside values into line, and the effects use them for lookups. Without a settings list
 * the strength itself drives many of the parameters; with a list those stay fixed and the strength
 * mostly sets how much of the effect is heard. The two pitch kinds shift all channels together,
 * the others run channel by channel, and each result is limited.
 */
#include "kavro_core/sound/voice_fx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::voice_fx {

namespace {

// The position of a key is the number of its kind, so the order must match the enumerators.
constexpr std::array<std::string_view, VOICE_KIND_COUNT> KEYS = {
    "chipmunk", "deep", "robot", "echo", "megaphone", "telephone", "radio", "hall", "underwater", "tremble"};

// Each row holds key, unit, minimum, maximum, step and default. Where strength drives a parameter,
// the default equals what strength 50 gives without a list: 14 * 0.5 = 7 semitones here, 270 ms
// for the echo's delay. Keep the limits multiples of the step, as values are snapped after
// clamping.
constexpr std::array<VoiceSetting, 1> CHIPMUNK{{{"pitch", "st", 1, 24, 0.5, 7}}};
constexpr std::array<VoiceSetting, 1> DEEP{{{"pitch", "st", -24, -1, 0.5, -5.5}}};
constexpr std::array<VoiceSetting, 2> ROBOT{{{"tone", "Hz", 20, 400, 1, 80}, {"metal", "%", 0, 100, 1, 40}}};
constexpr std::array<VoiceSetting, 2> ECHO{{{"delay", "ms", 50, 1000, 10, 270}, {"feedback", "%", 0, 90, 0.5, 42.5}}};
constexpr std::array<VoiceSetting, 3> MEGAPHONE{
    {{"low", "Hz", 200, 1500, 10, 700}, {"high", "Hz", 1500, 6000, 50, 3200}, {"drive", "×", 1, 10, 0.5, 5.5}}};
constexpr std::array<VoiceSetting, 3> TELEPHONE{
    {{"low", "Hz", 100, 800, 10, 300}, {"high", "Hz", 2000, 5000, 50, 3400}, {"drive", "×", 1, 5, 0.5, 1.5}}};
constexpr std::array<VoiceSetting, 3> RADIO{
    {{"low", "Hz", 100, 1000, 10, 400}, {"high", "Hz", 2000, 10000, 100, 6000}, {"drive", "×", 1, 8, 0.5, 3.5}}};
constexpr std::array<VoiceSetting, 2> HALL{{{"size", "×", 0.5, 3, 0.1, 1.6}, {"damp", "", 0.2, 0.95, 0.05, 0.8}}};
constexpr std::array<VoiceSetting, 3> UNDERWATER{
    {{"cut", "Hz", 150, 1200, 10, 400}, {"depth", "ms", 0, 5, 0.1, 1.5}, {"rate", "Hz", 0.5, 8, 0.5, 3}}};
constexpr std::array<VoiceSetting, 2> TREMBLE{{{"depth", "%", 0, 95, 1, 60}, {"rate", "Hz", 2, 12, 0.5, 6}}};

// A setting's value: the list's when it has the key, the row's default when it lacks it, `absent` without a list.
double setting(const std::optional<Params>& params, VoiceKind kind, std::string_view key, double absent) {
    // `absent` lets a caller pass a value worked out from the strength, which must not be used
    // once a list exists, even an empty one.
    if (!params) return absent;
    for (const auto& [k, v] : *params) {
        if (k == key) return v;
    }
    for (const VoiceSetting& s : voice_settings(kind)) {
        if (s.key == key) return s.default_value;
    }
    return absent;
}

struct Amounts {
    // Both run from 0 to 1; wet is twice mix, capped, so the dry voice is gone from strength 50
    // on.
    double mix, wet;
};

Channel band_drive(const Channel& x, double rate, double low, double high, double drive, unsigned passes, double wet) {
    Channel y = dsp::filtered(x, dsp::Pass::High, passes, low, rate);
    y = dsp::filtered(y, dsp::Pass::Low, passes, high, rate);
    // Dividing by tanh(drive) maps an input of 1 back to 1. A quiet sample still gains about
    // `drive` times, which is why levelling against x follows. The test for 0 covers a drive of 0.
    const double norm = std::tanh(drive);
    for (float& v : y) v = static_cast<float>(norm != 0 ? std::tanh(drive * v) / norm : 0.0);
    y = dsp::levelled(std::move(y), x);
    return dsp::blended(x, std::move(y), wet);
}

using Settings = std::optional<Params>;

constexpr double TWO_PI = 2 * std::numbers::pi;

// A ring modulator at the tone's pitch, with a short delay of itself for the metal.
Channel robot_voice(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    const std::size_t n = x.size();
    const double tone = setting(p, kind, "tone", 160 * a.mix);
    const double metal = setting(p, kind, "metal", 40);
    Channel ring(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Multiplying by a sine moves each frequency f to f plus and minus the tone, which breaks
        // the harmony of the voice.
        ring[i] = static_cast<float>(std::sin(tone * TWO_PI * (static_cast<double>(i) / rate)) * x[i]);
    }
    // A fixed delay of 6 ms, 288 samples at 48000 Hz; adding the copy gives comb-like peaks and
    // dips.
    const double d = std::floor(rate * 0.006 + 0.5);
    const Channel del = dsp::delayed(ring, [d](std::size_t) { return d; });
    Channel y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = static_cast<float>(ring[i] + metal / 100 * del[i]);
    y = dsp::levelled(std::move(y), x);
    return dsp::blended(x, std::move(y), a.wet);
}

Channel echo_voice(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    const std::size_t n = x.size();
    const double delay_ms = setting(p, kind, "delay", (0.3 * a.mix + 0.12) * 1000);
    const double feedback = setting(p, kind, "feedback", (0.35 * a.mix + 0.25) * 100);
    const double s = std::floor(delay_ms / 1000 * rate + 0.5);
    Channel y = x;
    // A delay of less than one sample would make e[i] read itself, and one as long as the sound
    // would never be heard, so both return the dry voice.
    if (!(s >= 1) || s >= static_cast<double>(n)) return y;
    const auto step = static_cast<std::size_t>(s);
    std::vector<double> e(n, 0.0);
    for (std::size_t i = step; i < n; ++i) {
        // Repeats feed back inside e alone, and mix scales them on the way out. A click of 1 with
        // a mix of 0.5 and feedback of 42.5 gives repeats of 0.5, 0.2125 and about 0.09. Those
        // past the end are cut off.
        e[i] = feedback / 100 * e[i - step] + x[i - step];
        y[i] = static_cast<float>(x[i] + a.mix * e[i]);
    }
    return y;
}

Channel hall_voice(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    const Channel r =
        dsp::reverb(x, rate, 0.8 + 0.18 * a.mix, setting(p, kind, "size", 1.6), setting(p, kind, "damp", 0.8));
    Channel y(x.size());
    // The dry voice stays at full level and the strength scales only the reverb, so `wet` plays no
    // part.
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(x[i] + 1.2 * a.mix * r[i]);
    return y;
}

// Muffled by a low pass, then wobbled by a slowly swinging delay.
Channel underwater_voice(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    Channel y = dsp::filtered(x, dsp::Pass::Low, 2, setting(p, kind, "cut", 400), rate);
    // From milliseconds to samples: 1.5 ms at 48000 Hz is 72, and the delay below swings between 0
    // and 144.
    const double d = setting(p, kind, "depth", 3 * a.mix) / 1000 * rate;
    const double lfo = setting(p, kind, "rate", 3);
    y = dsp::delayed(y,
                     [&](std::size_t j) { return d * (1 + std::sin(lfo * TWO_PI * (static_cast<double>(j) / rate))); });
    y = dsp::levelled(std::move(y), x);
    return dsp::blended(x, std::move(y), a.wet);
}

// A vibrato from a swinging delay, then a tremolo on the level.
Channel tremble_voice(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    const double depth = setting(p, kind, "depth", std::min(120 * a.mix, 95.0));
    const double lfo = setting(p, kind, "rate", 6);
    // The vibrato's depth follows the strength even when a list is given. It runs at a fixed 5 Hz,
    // as 10 pi per second is five turns; the "rate" setting moves only the level.
    const double v = a.mix * 0.0015 * rate;
    Channel y = dsp::delayed(
        x, [&](std::size_t j) { return v * (1 + std::sin(static_cast<double>(j) / rate * 10 * std::numbers::pi)); });
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Swings from 0 to 1, so a depth of 60 moves the gain between 1 and 0.4. At the highest
        // depth, 95, it still leaves 0.05.
        const double swing = 0.5 * std::sin(lfo * TWO_PI * (static_cast<double>(i) / rate)) + 0.5;
        y[i] = static_cast<float>((1 - depth / 100 * swing) * y[i]);
    }
    return y;
}

Channel one_channel(const Channel& x, VoiceKind kind, const Settings& p, double rate, Amounts a) {
    switch (kind.value) {
        case VoiceKind::Robot:
            return robot_voice(x, kind, p, rate, a);
        case VoiceKind::Echo:
            return echo_voice(x, kind, p, rate, a);
        case VoiceKind::Megaphone:
            return band_drive(x, rate, setting(p, kind, "low", 700), setting(p, kind, "high", 3200),
                              setting(p, kind, "drive", 1 + 9 * a.mix), 2, a.wet);
        case VoiceKind::Telephone:
            return band_drive(x, rate, setting(p, kind, "low", 300), setting(p, kind, "high", 3400),
                              setting(p, kind, "drive", 1.5), 2, a.wet);
        case VoiceKind::Radio:
            return band_drive(x, rate, setting(p, kind, "low", 400), setting(p, kind, "high", 6000),
                              setting(p, kind, "drive", 2 + 3 * a.mix), 1, a.wet);
        case VoiceKind::Hall:
            return hall_voice(x, kind, p, rate, a);
        case VoiceKind::Underwater:
            return underwater_voice(x, kind, p, rate, a);
        case VoiceKind::Tremble:
            return tremble_voice(x, kind, p, rate, a);
        case VoiceKind::Chipmunk:
        case VoiceKind::Deep:
            // `apply_voice_fx` handles the two pitch kinds before it gets here; the copy returned
            // below only completes the switch.
            break;
    }
    return x;
}

}  // namespace

std::optional<VoiceKind> VoiceKind::of(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        // The match is exact, case included; an unknown key gives nullopt.
        if (KEYS[i] == key) return VoiceKind{static_cast<Value>(i)};
    }
    return std::nullopt;
}

std::string_view VoiceKind::key() const { return KEYS[value]; }

std::span<const VoiceSetting> voice_settings(VoiceKind kind) {
    switch (kind.value) {
        case VoiceKind::Chipmunk:
            return CHIPMUNK;
        case VoiceKind::Deep:
            return DEEP;
        case VoiceKind::Robot:
            return ROBOT;
        case VoiceKind::Echo:
            return ECHO;
        case VoiceKind::Megaphone:
            return MEGAPHONE;
        case VoiceKind::Telephone:
            return TELEPHONE;
        case VoiceKind::Radio:
            return RADIO;
        case VoiceKind::Hall:
            return HALL;
        case VoiceKind::Underwater:
            return UNDERWATER;
        case VoiceKind::Tremble:
            return TREMBLE;
    }
    return {};
}

Params clean_voice_params(VoiceKind kind, const json::Object& object) {
    Params out;
    // Going by the table and not by the object drops unknown keys and fixes the order of the
    // result. A missing or NaN value is left out, and `setting` later gives its default.
    for (const VoiceSetting& s : voice_settings(kind)) {
        const std::optional<double> n = json::num_of(object, s.key);
        if (!n || std::isnan(*n)) continue;
        double v = std::clamp(*n, s.min, s.max);
        // Snaps to the nearest multiple of the step, counted from 0 and not from the minimum: an
        // echo delay of 274 becomes 270.
        v = s.step * std::floor(v / s.step + 0.5);
        // Removes the residue of the multiplication: 7 steps of 0.1 come out as 0.7000000000000001
        // and are stored as 0.7.
        v = std::floor(v * 1'000'000 + 0.5) / 1'000'000;
        out.emplace_back(std::string(s.key), v);
    }
    return out;
}

json::Object params_value(const Params& params) {
    json::Object o;
    // Writes the same keys that `clean_voice_params` reads.
    for (const auto& [k, v] : params) json::set(o, k, json::num_value(v));
    return o;
}

Channels apply_voice_fx(const Channels& channels, VoiceKind kind, const std::optional<Params>& params,
                        double sample_rate, double strength) {
    if (channels.empty()) return {};
    const double mix = std::isnan(strength) ? 0.0 : std::clamp(strength / 100, 0.0, 1.0);
    // At strength 0, or when the first channel is empty, the input comes back as it is, without
    // limiting.
    if (mix == 0 || channels.front().empty()) return channels;
    const Amounts a{mix, std::min(2 * mix, 1.0)};
    Channels out;
    out.reserve(channels.size());
    if (kind.value == VoiceKind::Chipmunk || kind.value == VoiceKind::Deep) {
        const bool chipmunk = kind.value == VoiceKind::Chipmunk;
        if (params) {
            // With a list the shift is fixed and the strength blends it with the dry voice, so
            // both pitches sound together below strength 50.
            const double semitones = setting(params, kind, "pitch", chipmunk ? 7 : -5.5);
            const Channels p = dsp::pitched(channels, semitones, sample_rate);
            for (std::size_t i = 0; i < channels.size(); ++i) {
                out.push_back(dsp::limited(dsp::blended(channels[i], p[i], a.wet)));
            }
        } else {
            // Without a list the strength sets the shift and no dry voice is mixed in: 25 gives
            // 3.5 semitones up for the chipmunk and 2.75 down for the other.
            Channels p = dsp::pitched(channels, chipmunk ? 14 * mix : -11 * mix, sample_rate);
            for (Channel& c : p) out.push_back(dsp::limited(std::move(c)));
        }
        return out;
    }
    for (const Channel& x : channels) out.push_back(dsp::limited(one_channel(x, kind, params, sample_rate, a)));
    return out;
}

Channels filled(const Channels& channels, std::uint8_t side) {
    // A side of 0 or 1 copies that channel over all the others. Higher numbers mean no change, and
    // a sound with fewer than two channels has nothing to copy.
    if (side > 1 || channels.size() < 2) return channels;
    return Channels(channels.size(), channels[side]);
}

}  // namespace kavro_core::sound::voice_fx

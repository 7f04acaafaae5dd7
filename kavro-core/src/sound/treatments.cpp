/*
 * Applies one of ten treatments to a sound, chosen by kind and driven by a single value. That
 * value becomes an amount from 0 to 1 for most kinds, but is a gain in dB for the shelves and a
 * shift in semitones for the pitch. Most kinds work on one channel at a time and are limited
 * afterwards, while pitch and loudness take all channels at once. Noise and crackle come from
 * generators with fixed seeds and are made once per call, so the same input gives the same output
 * and all channels share the same noise.
 */
#include "kavro_core/sound/treatments.h"

#include "kavro_core/sound/loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_core::sound::treatments {

namespace {

// Indexed by the kind's number, as is RANGES: both must follow the order of the enumerators, or a
// key would select another kind.
constexpr std::array<std::string_view, TREATMENT_KIND_COUNT> KEYS = {
    "bass", "treble", "room", "cathedral", "stadium", "vinyl", "whisper", "pitch", "normalize", "enhance"};

constexpr std::array<ValueRange, TREATMENT_KIND_COUNT> RANGES = {{
    {-12, 12, 0.5, 6},
    {-12, 12, 0.5, 4},
    {0, 100, 1, 40},
    {0, 100, 1, 50},
    {0, 100, 1, 50},
    {0, 100, 1, 50},
    {0, 100, 1, 70},
    {-12, 12, 1, 3},
    {0, 0, 1, 0},
    {0, 100, 1, 60},
}};

Channels each(const Channels& channels, const auto& f) {
    Channels out;
    out.reserve(channels.size());
    for (const Channel& x : channels) out.push_back(dsp::limited(f(x)));
    return out;
}

std::size_t samples_of(double seconds, double rate) {
    // Rounds to the nearest sample, so 0.03 s at 48000 Hz gives 1440. A negative or NaN product
    // gives 0, and the cap keeps the cast in range.
    const double s = std::floor(seconds * rate + 0.5);
    return s > 0 ? static_cast<std::size_t>(std::min(s, 1e15)) : 0;
}

Channel spaced(const Channel& x, TreatmentKind kind, double rate, double amount) {
    const std::size_t n = x.size();
    Channel y(n);
    switch (kind.value) {
        case TreatmentKind::Room: {
            // The dry sound stays at full level here and in the other cases, with the wet part
            // added on top. The sum can thus exceed full scale, which the limiter in `each`
            // handles. The output keeps the input's length, so a tail past the end is cut.
            const Channel r = dsp::reverb(x, rate, 0.55 + 0.25 * amount, 0.6, 0.7);
            for (std::size_t i = 0; i < n; ++i) y[i] = static_cast<float>(x[i] + 0.9 * amount * r[i]);
            break;
        }
        case TreatmentKind::Cathedral: {
            // The reverb is fed 30 ms late, which sets it apart from the direct sound.
            const Channel r = dsp::reverb(dsp::later(x, samples_of(0.03, rate)), rate, 0.88 + 0.1 * amount, 2.4, 0.55);
            for (std::size_t i = 0; i < n; ++i) y[i] = static_cast<float>(x[i] + 1.1 * amount * r[i]);
            break;
        }
        default: {
            // Two echoes at 180 and 360 ms, the second at half the level of the first, over a
            // reverb that starts 100 ms late.
            const Channel e1 = dsp::later(x, samples_of(0.18, rate));
            const Channel e2 = dsp::later(x, samples_of(0.36, rate));
            const Channel r = dsp::reverb(dsp::later(x, samples_of(0.1, rate)), rate, 0.85 + 0.1 * amount, 3, 0.5);
            for (std::size_t i = 0; i < n; ++i) {
                y[i] = static_cast<float>(x[i] + amount * (0.5 * e1[i] + 0.25 * e2[i] + 0.8 * r[i]));
            }
            break;
        }
    }
    return y;
}

Channel vinyl(const Channel& x, const Channel& c, double rate, double amount) {
    // Half the largest delay of the wow. At 48000 Hz and full amount it is 28.8 samples, so the
    // delay swings between 0 and 57.6 samples at 0.55 Hz and never goes negative.
    const double w = amount * 0.0006 * rate;
    Channel y = dsp::filtered(x, dsp::Pass::High, 1, 70, rate);
    y = dsp::filtered(y, dsp::Pass::Low, 2, 6000 - 2500 * amount, rate);
    y = dsp::delayed(y, [&](std::size_t j) {
        return w * (1 + std::sin(static_cast<double>(j) * 2 * std::numbers::pi * 0.55 / rate));
    });
    y = dsp::levelled(std::move(y), x);
    // The blend is fully wet from an amount of 0.5 on; above that the amount still lowers the low
    // pass and strengthens the wow and crackle.
    y = dsp::blended(x, std::move(y), std::min(2 * amount, 1.0));
    const std::size_t n = std::min(y.size(), c.size());
    y.resize(n);
    // Crackle goes in after the levelling and the blend, so neither changes its level; it is
    // already scaled by the amount.
    for (std::size_t i = 0; i < n; ++i) y[i] += c[i];
    return y;
}

}  // namespace

double Mulberry32::next() {
    // The arithmetic relies on unsigned 32-bit wraparound. Dividing by 2^32 gives a value from 0
    // up to, but not including, 1.
    state += 0x6D2B79F5u;
    std::uint32_t t = state;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

std::optional<TreatmentKind> TreatmentKind::of(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return TreatmentKind{static_cast<Value>(i)};
    }
    return std::nullopt;
}

std::string_view TreatmentKind::key() const { return KEYS[value]; }

ValueRange value_range(TreatmentKind kind) { return RANGES[kind.value]; }

Channels apply_treatment(const Channels& channels, TreatmentKind kind, double rate, double value) {
    if (channels.empty()) return {};
    if (channels.front().empty()) return channels;
    // The shelves and the pitch take `value` itself instead; NaN counts as 0 for every kind that
    // uses a value.
    const double amount = std::isnan(value) ? 0.0 : std::clamp(value / 100, 0.0, 1.0);
    switch (kind.value) {
        case TreatmentKind::Bass:
        case TreatmentKind::Treble: {
            if (value == 0 || std::isnan(value)) return channels;
            const bool bass = kind.value == TreatmentKind::Bass;
            return each(channels, [&](const Channel& x) { return shelved(x, bass, bass ? 150 : 4000, value, rate); });
        }
        case TreatmentKind::Room:
        case TreatmentKind::Cathedral:
        case TreatmentKind::Stadium:
            if (amount == 0) return channels;
            return each(channels, [&](const Channel& x) { return spaced(x, kind, rate, amount); });
        case TreatmentKind::Vinyl: {
            if (amount == 0) return channels;
            // The first channel sets the length of the crackle, and `vinyl` cuts a longer channel
            // to it.
            const Channel c = crackle(channels.front().size(), rate, amount);
            return each(channels, [&](const Channel& x) { return vinyl(x, c, rate, amount); });
        }
        case TreatmentKind::Whisper: {
            if (amount == 0) return channels;
            Mulberry32 rng{1090};
            Channel noise(channels.front().size());
            // Maps the generator's 0 to 1 onto white noise from -1 to 1.
            for (float& v : noise) v = static_cast<float>(2 * rng.next() - 1);
            return each(channels, [&](const Channel& x) {
                // The whisper is levelled against the dry sound before the blend, so that the
                // strength changes the mix and not mainly the loudness.
                return dsp::blended(x, dsp::levelled(whispered(x, noise, rate), x), std::min(2 * amount, 1.0));
            });
        }
        case TreatmentKind::Pitch: {
            const double semitones = std::isnan(value) ? 0.0 : std::clamp(value, -12.0, 12.0);
            Channels p = dsp::pitched(channels, semitones, rate);
            for (Channel& c : p) c = dsp::limited(std::move(c));
            return p;
        }
        case TreatmentKind::Normalize:
            // Ignores `value`, and is not passed through the limiter here.
            return loudness::normalize_loudness(channels, rate, -14, -1.5).channels;
        case TreatmentKind::Enhance:
            if (amount == 0) return channels;
            return each(channels, [&](const Channel& x) { return enhanced(x, rate, amount); });
    }
    return channels;
}

Channel shelved(const Channel& samples, bool low_shelf, double frequency_hz, double gain_db, double rate) {
    // The shelf's gain is the square of a, hence 40 and not 20: for 6 dB a is about 1.41 and the
    // shelf lifts by about 2. At 0 dB the two halves of the filter are equal and cancel out.
    const double a = std::pow(10.0, gain_db / 40);
    // Keeps the corner below half the sample rate: at 8000 Hz the treble corner of 4000 drops to
    // 3600.
    const double w = 2 * std::numbers::pi * std::min(frequency_hz, 0.45 * rate) / rate;
    const double s = std::sin(w), c = std::cos(w);
    const double k = 2 * std::sqrt(a) * (s / std::numbers::sqrt2);
    double b0, b1, b2, a0, a1, a2;
    if (low_shelf) {
        b0 = a * ((a + 1) - (a - 1) * c + k), b1 = 2 * a * ((a - 1) - (a + 1) * c),
        b2 = a * ((a + 1) - (a - 1) * c - k);
        a0 = (a + 1) + (a - 1) * c + k, a1 = -2 * ((a - 1) + (a + 1) * c), a2 = (a + 1) + (a - 1) * c - k;
    } else {
        b0 = a * ((a + 1) + (a - 1) * c + k), b1 = -2 * a * ((a - 1) + (a + 1) * c),
        b2 = a * ((a + 1) + (a - 1) * c - k);
        a0 = (a + 1) - (a - 1) * c + k, a1 = 2 * ((a - 1) - (a + 1) * c), a2 = (a + 1) - (a - 1) * c - k;
    }
    // The filter takes five coefficients and assumes that a0 is 1.
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    Channel out = samples;
    dsp::run_biquad(out, {b0, b1, b2, a1, a2});
    return out;
}

Channel enhanced(const Channel& samples, double rate, double amount) {
    Channel y = dsp::filtered(samples, dsp::Pass::High, 2, 80, rate);
    y = shelved(y, false, std::min(0.45 * rate, 3000.0), 5 * amount, rate);
    // This is -24 dB as a linear level; the 24 in the makeup gain is the same threshold, so change
    // both together.
    constexpr double T = 0.06309573444801933;
    const double ratio = 1 + 2 * amount;
    const double attack = std::exp(-1 / (0.005 * rate));
    const double release = std::exp(-1 / (0.12 * rate));
    // Gives back half of the reduction a full-scale level would get. At full amount the ratio is
    // 3, the reduction 16 dB and the makeup 8 dB.
    const double makeup = std::pow(10.0, (1 - 1 / ratio) * 24 * 0.5 / 20);
    double e = 0;
    for (float& s : y) {
        double v = s;
        // The follower rises with a time constant of 5 ms and falls with one of 120 ms.
        const double f = std::fabs(v) > e ? attack : release;
        e = e * f + std::fabs(v) * (1 - f);
        // Gain depends on the smoothed level, not on the sample, which keeps the wave's shape. As
        // e is above T here, the division cannot meet 0.
        if (e > T) v = T * std::pow(e / T, 1 / ratio) / e * v;
        s = static_cast<float>(v * makeup);
    }
    return dsp::limited(std::move(y));
}

Channel whispered(const Channel& x, const Channel& noise, double rate) {
    const double c = std::exp(-1 / (0.01 * rate));
    std::vector<double> out(x.size(), 0.0);
    for (int k = 0; k < 12; ++k) {
        // Twelve bands spaced evenly in pitch, each top being the next one's bottom: the first
        // runs from 150 to about 209 Hz.
        const double lo = 150 * std::pow(8000.0 / 150, k / 12.0);
        const double hi = 150 * std::pow(8000.0 / 150, (k + 1) / 12.0);
        const Channel sb = dsp::filtered(dsp::filtered(x, dsp::Pass::High, 2, lo, rate), dsp::Pass::Low, 2, hi, rate);
        const Channel nb =
            dsp::filtered(dsp::filtered(noise, dsp::Pass::High, 2, lo, rate), dsp::Pass::Low, 2, hi, rate);
        double e = 0;
        for (float v : nb) e += static_cast<double>(v) * v;
        // Brings the noise band to an RMS of 1, so that the speech envelope alone sets the band's
        // level; a silent band gets 0 instead of a division by 0.
        const double g = e > 0 ? 1 / std::sqrt(e / static_cast<double>(nb.size())) : 0.0;
        double h = 0;
        for (std::size_t j = 0; j < x.size() && j < nb.size(); ++j) {
            const double m = std::fabs(sb[j]);
            // The envelope jumps up to a peak at once and decays over about 10 ms. The voice's own
            // wave is dropped; only its level per band shapes the noise.
            h = h < m ? m : c * h + (1 - c) * m;
            out[j] += h * (g * nb[j]);
        }
    }
    Channel result(out.size());
    for (std::size_t j = 0; j < out.size(); ++j) result[j] = static_cast<float>(out[j]);
    return result;
}

Channel crackle(std::size_t n, double rate, double amount) {
    Mulberry32 rng{109};
    Channel out(n);
    for (float& v : out) v = static_cast<float>(amount * ((2 * rng.next() - 1) * 0.002));
    // About six clicks a second at full amount: 10 seconds at 0.5 give 30.
    const double clicks = std::floor(amount * (static_cast<double>(n) / rate * 6) + 0.5);
    for (double k = 0; k < clicks; ++k) {
        // All four numbers are drawn in a fixed order before anything can skip the click, so each
        // click takes the same share of the sequence.
        const double u1 = rng.next(), u2 = rng.next(), u3 = rng.next(), u4 = rng.next();
        const auto p = static_cast<std::size_t>(std::floor(u1 * static_cast<double>(n)));
        double a = amount * (0.1 * u2 + 0.02);
        if (u3 < 0.5) a = -a;
        // A click lasts 1 to 3 ms, 48 to 144 samples at 48000 Hz, and fades to under 1% by its
        // end. One near the end of the sound is cut off.
        const double len = std::floor(rate * (0.002 * u4 + 0.001) + 0.5);
        if (!(len > 0)) continue;
        const auto l = static_cast<std::size_t>(len);
        for (std::size_t j = 0; j < l && p + j < n; ++j) {
            out[p + j] = static_cast<float>(out[p + j] + a * std::exp(-5 * static_cast<double>(j) / len));
        }
    }
    return out;
}

}  // namespace kavro_core::sound::treatments

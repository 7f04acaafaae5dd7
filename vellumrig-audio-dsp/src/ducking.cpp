#include "vellumrig_audio_dsp/ducking.h"

#include "vellumrig_audio_dsp/biquad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vellumrig_audio_dsp::ducking {

namespace {

std::size_t samples_of(float product) {
    const float r = std::round(product);
    return r >= 1 ? static_cast<std::size_t>(r) : 1;
}

}  // namespace

std::vector<float> envelope_db(std::span<const std::span<const float>> channels, float sample_rate, float hop_s,
                               float window_s) {
    if (channels.empty()) return {};
    std::size_t n = channels[0].size();
    for (const auto& c : channels) n = std::min(n, c.size());
    if (n == 0) return {};
    const std::size_t hop = samples_of(sample_rate * hop_s);
    const std::size_t half = samples_of(sample_rate * window_s * 0.5f);
    const double count = static_cast<double>(channels.size());
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sq = 0;
        for (const auto& c : channels) sq += static_cast<double>(c[i]) * c[i];
        // A NaN or infinite sample counts as silence, so it cannot poison every later window.
        prefix[i + 1] = prefix[i] + (std::isfinite(sq) ? sq / count : 0.0);
    }
    std::vector<float> out;
    out.reserve((n + hop - 1) / hop);
    for (std::size_t c = 0; c < n; c += hop) {
        const std::size_t hi = std::min(c + half, n);
        const std::size_t lo = c >= half ? c - half : 0;
        const double mean =
            std::max(prefix[hi] - prefix[lo], 0.0) / static_cast<double>(std::max<std::size_t>(hi - lo, 1));
        out.push_back(mean > 1e-12 ? std::max(static_cast<float>(10 * std::log10(mean)), -120.0f) : -120.0f);
    }
    return out;
}

std::vector<Span> activity(std::span<const float> levels, float hop_s, float threshold_db, float shortest_s,
                           float gap_s) {
    // Seconds arrive as single-precision numbers; rid them of that noise (0.2f is 0.2000000030) so that a span of
    // exactly the shortest length or a gap of exactly the bridged length is judged by its real value.
    const auto exact = [](float s) { return std::round(static_cast<double>(s) * 1e6) / 1e6; };
    const double h = exact(hop_s);
    const double gap = exact(gap_s);
    const double shortest = exact(shortest_s);
    std::vector<Span> runs;
    std::size_t i = 0;
    while (i < levels.size()) {
        if (!(levels[i] > threshold_db)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < levels.size() && levels[j] > threshold_db) ++j;
        runs.emplace_back(h * static_cast<double>(i), h * static_cast<double>(j));
        i = j;
    }
    std::vector<Span> bridged;
    for (const Span& s : runs) {
        if (!bridged.empty() && s.first - bridged.back().second < gap - 1e-9) {
            bridged.back().second = s.second;
        } else {
            bridged.push_back(s);
        }
    }
    std::erase_if(bridged, [&](const Span& s) { return s.second - s.first < shortest - 1e-9; });
    return bridged;
}

namespace {

// Levels at or below this count as silence when the spread of the zero-crossing rate is taken, and levels are
// floored here so that a pause weighs as a deep dip, not as -120 dB.
constexpr double QUIET_DB = -45;
constexpr double FLOOR_DB = -60;
// The spread that marks speech, measured on a speech synthesiser's voice (8 to 18 dB and 0.6
// to 0.85) against a steady tone, a chord, a beat under a tone and pink noise (at most 2.4 dB and 0.4).
constexpr double LEVEL_SPREAD_DB = 6;
constexpr double CROSSING_SPREAD = 0.2;
constexpr double AROUND_S = 0.3;
// Speech sounds for much of the time around each of its hops: its syllables are sounded for most of their length.
// A click or a knock sounds for a frame or two, and its one swing of level is no syllable.
constexpr double SOUNDING_SHARE = 0.25;
// Nor is a sound that stops (a clip cut at its edge): its level swings once, from sounding to silence, where
// syllables rise and fall again. Around a hop of speech the level passes from well above its mean to well below it
// (by half the spread that marks speech) or back at least twice; a hiss or a rumble cut off read as speech for the
// 0.3 s before its end.
constexpr int LEVEL_SWINGS = 2;

// Levels are those of the sound above this, through two second-order high-pass sections: a voice's harmonics and
// hiss lie above it, while a rumble far below it (brown noise, wind, traffic) rises and falls within a 20 ms frame
// as syllables do, and crosses zero at random. Measured on a minute of brown noise made by leaky integration (its
// corner at 0.8 and 4 Hz, 48 kHz): 121 to 2,346 of 6,000 hops read as speech without the filter, none with it from
// 80 to 300 Hz; a synthesiser's voice read as speech at 838 of its 887 hops before, and at 829 with the filter and
// the checks of sounding and swings above.
constexpr double VOICE_FROM_HZ = 150;

// The sound above VOICE_FROM_HZ.
std::vector<float> voice_band(std::span<const float> mono, float sample_rate) {
    const auto c = biquad::Coeffs::design(biquad::HIGH_PASS, sample_rate, VOICE_FROM_HZ, std::sqrt(0.5), 0);
    biquad::Biquad first, second;
    std::vector<float> out(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const double x = std::isfinite(mono[i]) ? mono[i] : 0.0;
        out[i] = static_cast<float>(second.step(c, first.step(c, x)));
    }
    return out;
}

struct Frame {
    double level_db = FLOOR_DB;
    double crossings = 0;  // zero crossings a sample
};

// Each frame's level in the voice's band (`band`, the sound above VOICE_FROM_HZ) and the zero crossings of the sound
// itself (`mono`), which tell voiced sounds from hiss.
std::vector<Frame> frames_of(std::span<const float> mono, std::span<const float> band, std::size_t hop) {
    std::vector<Frame> out;
    out.reserve((mono.size() + hop - 1) / hop);
    for (std::size_t c = 0; c < mono.size(); c += hop) {
        const std::size_t end = std::min(c + 2 * hop, mono.size());
        double sq = 0;
        std::size_t crossed = 0;
        for (std::size_t i = c; i < end; ++i) {
            const double x = band[i];
            sq += x * x;
            if (i > c && (mono[i] >= 0) != (mono[i - 1] >= 0)) ++crossed;
        }
        const double n = static_cast<double>(std::max<std::size_t>(end - c, 1));
        const double mean = sq / n;
        out.push_back(
            {mean > 1e-12 ? std::max(10 * std::log10(mean), FLOOR_DB) : FLOOR_DB, static_cast<double>(crossed) / n});
    }
    return out;
}

// How often the levels of `frames` pass from above `mean` by `margin` dB to below it by as much, or back.
int swings(std::span<const Frame> frames, double mean, double margin) {
    int count = 0, side = 0;
    for (const Frame& f : frames) {
        const int now = f.level_db > mean + margin ? 1 : f.level_db < mean - margin ? -1 : 0;
        if (now == 0 || now == side) continue;
        if (side != 0) ++count;
        side = now;
    }
    return count;
}

}  // namespace

std::vector<bool> speech_like(std::span<const float> mono, float sample_rate, float hop_s) {
    if (mono.empty() || !(sample_rate > 0) || !(hop_s > 0)) return {};
    const std::size_t hop = samples_of(sample_rate * hop_s);
    const std::vector<Frame> f = frames_of(mono, voice_band(mono, sample_rate), hop);
    const auto around = static_cast<std::size_t>(std::lround(AROUND_S / hop_s));
    // Running sums over the frames, so each hop's window costs the same however long the sound.
    std::vector<double> level(f.size() + 1, 0), level_sq(f.size() + 1, 0), cross(f.size() + 1, 0),
        cross_sq(f.size() + 1, 0), sounding(f.size() + 1, 0);
    for (std::size_t k = 0; k < f.size(); ++k) {
        const bool loud = f[k].level_db > QUIET_DB;
        level[k + 1] = level[k] + f[k].level_db;
        level_sq[k + 1] = level_sq[k] + f[k].level_db * f[k].level_db;
        cross[k + 1] = cross[k] + (loud ? f[k].crossings : 0);
        cross_sq[k + 1] = cross_sq[k] + (loud ? f[k].crossings * f[k].crossings : 0);
        sounding[k + 1] = sounding[k] + (loud ? 1 : 0);
    }
    std::vector<bool> out(f.size(), false);
    for (std::size_t k = 0; k < f.size(); ++k) {
        const std::size_t a = k > around ? k - around : 0;
        const std::size_t b = std::min(k + around + 1, f.size());
        const double n = static_cast<double>(b - a);
        const double mean = (level[b] - level[a]) / n;
        const double spread = std::sqrt(std::max((level_sq[b] - level_sq[a]) / n - mean * mean, 0.0));
        const double m = sounding[b] - sounding[a];
        if (m < 1 || m < SOUNDING_SHARE * n) continue;
        const double cm = (cross[b] - cross[a]) / m;
        const double cs = std::sqrt(std::max((cross_sq[b] - cross_sq[a]) / m - cm * cm, 0.0));
        out[k] = spread >= LEVEL_SPREAD_DB && cm > 0 && cs / cm >= CROSSING_SPREAD &&
                 swings(std::span(f).subspan(a, b - a), mean, LEVEL_SPREAD_DB / 2) >= LEVEL_SWINGS;
    }
    return out;
}

double speech_share(std::span<const float> mono, float sample_rate) {
    const std::array<std::span<const float>, 1> one{mono};
    const auto levels = envelope_db(one, sample_rate, 0.01f, 0.1f);
    const auto speech = speech_like(mono, sample_rate, 0.01f);
    std::size_t sounding = 0, spoken = 0;
    for (std::size_t k = 0; k < levels.size() && k < speech.size(); ++k) {
        if (!(levels[k] > -40)) continue;
        ++sounding;
        spoken += speech[k] ? 1 : 0;
    }
    return sounding == 0 ? 0.0 : static_cast<double>(spoken) / static_cast<double>(sounding);
}

std::vector<float> speech_levels(std::span<const float> levels, const std::vector<bool>& speech) {
    std::vector<float> out(levels.begin(), levels.end());
    for (std::size_t k = 0; k < out.size(); ++k)
        if (k >= speech.size() || !speech[k]) out[k] = -120.0f;
    return out;
}

}  // namespace vellumrig_audio_dsp::ducking

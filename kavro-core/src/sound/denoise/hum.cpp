/*
 * Detects mains hum and reports its base, 50 or 60 Hz, with the harmonics that are present.
 * find_hum mixes the channels to mono, picks the quietest frames, where hum is least covered by
 * other sound, and averages their power spectra. harmonic_db measures how far each harmonic rises
 * above its surroundings, using stands_out, and those figures choose the base and the harmonics. A
 * last check against the single frames makes sure the hum is steady and not a passing tone.
 */
#include "kavro_core/sound/denoise/hum.h"

#include <vellumrig_audio_dsp/fft.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_core::sound::denoise::hum {

namespace {

// Start is a sample index into the mono mix, and power is the mean square over the frame.
struct Frame {
    std::size_t start;
    double power;
};

// Frames of n samples every n/2 of the mono mix with power above 1e-10, the quietest 16 of them.
std::vector<Frame> quiet_frames(const std::vector<double>& mono, std::size_t n) {
    std::vector<Frame> frames;
    for (std::size_t start = 0; start + n <= mono.size(); start += n / 2) {
        double p = 0;
        for (std::size_t i = 0; i < n; ++i) p += mono[start + i] * mono[start + i];
        p /= static_cast<double>(n);
        // Leaves out digital silence, which would otherwise take the quietest places and show no
        // hum.
        if (p > 1e-10) frames.push_back({start, p});
    }
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.power < b.power; });
    if (frames.size() > 16) frames.resize(16);
    return frames;
}

// True within two bins of a multiple of 50 or 60 Hz. With bins of 2.93 Hz, 105 Hz is 5 Hz from 100
// and inside the 5.86 Hz limit. Requiring m >= 1 keeps 0 Hz from counting as a multiple.
bool near_mains(double fj, double bin_hz) {
    for (double base : {50.0, 60.0}) {
        const double m = std::floor(fj / base + 0.5);
        if (m >= 1 && std::fabs(fj - base * m) < 2 * bin_hz) return true;
    }
    return false;
}

struct Spectra {
    std::vector<std::vector<double>> frames;  ///< power spectrum of each quiet frame, bins 0 ... n/2
    std::vector<double> average;
};

// Hann-windowed power spectra of the quiet frames and their average.
Spectra spectra_of(const std::vector<double>& mono, const std::vector<Frame>& q, std::size_t n) {
    vellumrig_audio_dsp::fft::Fft fft(n);
    std::vector<float> re(n), im(n);
    const std::size_t bins = n / 2 + 1;
    Spectra out{std::vector<std::vector<double>>(q.size(), std::vector<double>(bins)), std::vector<double>(bins, 0.0)};
    for (std::size_t f = 0; f < q.size(); ++f) {
        for (std::size_t i = 0; i < n; ++i) {
            const double w =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
            // Both arrays are filled anew for each frame because the transform overwrites them
            // with its output.
            re[i] = static_cast<float>(mono[q[f].start + i] * w);
            im[i] = 0;
        }
        fft.run(re, im, false);
        for (std::size_t k = 0; k < bins; ++k) {
            out.frames[f][k] = static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k];
            out.average[k] += out.frames[f][k] / static_cast<double>(q.size());
        }
    }
    return out;
}

}  // namespace

// Level in dB of the strongest of the three bins around a frequency, over the median of the bins 4
// to 10 away on either side. A peak 100 times the median gives 20. It returns 0 where the
// frequency is too near either end of the spectrum or no reference bin is left.
double stands_out(std::span<const double> spectrum, double bin_hz, double freq_hz) {
    const double c = freq_hz / bin_hz;
    const auto k = static_cast<std::ptrdiff_t>(std::floor(c + 0.5));
    const auto len = static_cast<std::ptrdiff_t>(spectrum.size());
    if (k < 1 || k + 12 >= len) return 0;
    const double peak = std::max({0.0, spectrum[k - 1], spectrum[k], spectrum[k + 1]});
    std::vector<double> refs;
    for (auto j = static_cast<std::ptrdiff_t>(std::floor(c - 10)); j <= static_cast<std::ptrdiff_t>(std::ceil(c + 10));
         ++j) {
        const double d = std::fabs(static_cast<double>(j) - c);
        if (j <= 0 || d < 4 || d > 10 || j >= len) continue;
        // Neighbouring hum lines would raise the reference and hide the one being measured.
        if (near_mains(static_cast<double>(j) * bin_hz, bin_hz)) continue;
        refs.push_back(spectrum[j]);
    }
    if (refs.empty()) return 0;
    std::sort(refs.begin(), refs.end());
    const double median = refs[refs.size() / 2];
    if (peak <= 0) return 0;
    // A peak over an empty surrounding has no finite ratio; infinity passes every threshold.
    if (median <= 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(peak / median);
}

// Like stands_out for harmonic h of a base, but 0 unless there is a real peak whose estimated
// frequency fits the harmonic.
double harmonic_db(std::span<const double> spectrum, std::uint32_t h, double bin_hz, double base_hz) {
    const double f = base_hz * h;
    const auto k = static_cast<std::ptrdiff_t>(std::floor(f / bin_hz + 0.5));
    const auto len = static_cast<std::ptrdiff_t>(spectrum.size());
    std::ptrdiff_t best = k;
    for (std::ptrdiff_t j = k - 1; j <= k + 1; ++j) {
        if (j >= 0 && j < len && best >= 0 && best < len && spectrum[j] > spectrum[best]) best = j;
    }
    if (best < 1 || best + 1 >= len) return 0;
    const double peak = spectrum[best];
    // If the strongest bin lies at the edge of the three searched and the next one out is higher
    // still, this is the slope of another peak.
    if (!(peak >= spectrum[best - 1] && peak > 0 && peak >= spectrum[best + 1])) return 0;
    const double u = std::log(std::max(spectrum[best - 1], 1e-300)), v = std::log(std::max(peak, 1e-300)),
                 w = std::log(std::max(spectrum[best + 1], 1e-300));
    // Fits a parabola through the logarithms of three bins to place the peak between them. With u
    // = 2, v = 4 and w = 3, a is -3 and delta is 0.17 of a bin toward the stronger right side. The
    // floor of 1e-300 above keeps the logarithm of 0 out.
    const double a = u - 2 * v + w;
    const double delta = a < 0 ? 0.5 * (u - w) / a : 0;
    const double estimated = bin_hz * (static_cast<double>(best) + delta);
    // The allowance grows with the harmonic, as a small error in the mains frequency is
    // multiplied: 0.6 Hz for the first, 0.8 Hz for the third.
    if (std::fabs(estimated - f) > 0.1 * h + 0.5) return 0;
    return stands_out(spectrum, bin_hz, f);
}

std::optional<Hum> find_hum(const Channels& channels, double sample_rate) {
    if (channels.empty() || !(sample_rate > 0)) return std::nullopt;
    const std::size_t len = channels.front().size();
    // The power of two nearest to 0.34 seconds on a logarithmic scale. At 48000 Hz, 16320 samples
    // become 16384, giving bins of about 2.93 Hz, fine enough to separate 50 from 60.
    const auto n = static_cast<std::size_t>(std::exp2(std::floor(std::log2(sample_rate * 0.34) + 0.5)));
    if (n < 2 || len < n) return std::nullopt;
    std::vector<double> mono(len, 0.0);
    for (const Channel& c : channels) {
        for (std::size_t i = 0; i < std::min(len, c.size()); ++i) mono[i] += c[i];
    }
    // Divides by the number of channels even where a shorter one has ended, so it counts as
    // silence there.
    for (double& m : mono) m /= static_cast<double>(channels.size());
    const std::vector<Frame> q = quiet_frames(mono, n);
    if (q.empty()) return std::nullopt;

    const Spectra sp = spectra_of(mono, q, n);
    const std::vector<double>& avg = sp.average;
    const std::vector<std::vector<double>>& spectra = sp.frames;
    const double bin_hz = sample_rate / static_cast<double>(n);
    double score50 = 0, score60 = 0;
    for (std::uint32_t h = 1; h <= 3; ++h) {
        score50 = std::max(score50, harmonic_db(avg, h, bin_hz, 50));
        score60 = std::max(score60, harmonic_db(avg, h, bin_hz, 60));
    }
    const std::uint32_t base = score60 > score50 ? 60 : 50;
    const double best = std::max(score50, score60), other = std::min(score50, score60);
    // The better base needs 12 dB and a lead of 3 over the other: 15 against 11 passes, 15 against
    // 13 doesn't.
    if (!(best >= 12 && best >= other + 3)) return std::nullopt;

    std::vector<std::pair<std::uint32_t, double>> kept;
    // Stops at the eighth harmonic or 4 Hz short of half the sample rate. Once the base is
    // settled, 6 dB is enough for a harmonic to count.
    for (std::uint32_t h = 1; h <= 8 && base * h < sample_rate / 2 - 4; ++h) {
        const double db = harmonic_db(avg, h, bin_hz, base);
        if (db >= 6) kept.emplace_back(h, db);
    }
    const auto has = [&](std::uint32_t h) {
        return std::any_of(kept.begin(), kept.end(), [&](const auto& p) { return p.first == h; });
    };
    const bool odd_high =
        std::any_of(kept.begin(), kept.end(), [](const auto& p) { return p.first >= 3 && p.first % 2 == 1; });
    // Without the fundamental, the second harmonic alone could belong to a 100 or 120 Hz tone; an
    // odd harmonic such as 150 beside 100 points to 50. Passing this test also means `kept` isn't
    // empty, which front() below needs.
    if (!(has(1) || (has(2) && odd_high))) return std::nullopt;
    auto strongest = kept.front();
    for (const auto& p : kept) {
        if (p.second > strongest.second) strongest = p;
    }
    const double f = static_cast<double>(strongest.first * base);
    std::size_t standing = 0;
    for (const auto& s : spectra) {
        if (stands_out(s, bin_hz, f) >= 6) ++standing;
    }
    // The strongest harmonic must show in three quarters of the frames, rounded up: 12 of 16, or 4
    // of 5. One loud frame could lift the average by itself but fails here.
    if (standing < static_cast<std::size_t>(std::ceil(0.75 * static_cast<double>(q.size())))) return std::nullopt;
    Hum out;
    out.base_hz = base;
    for (const auto& p : kept) out.harmonics.push_back(p.first);
    return out;
}

}  // namespace kavro_core::sound::denoise::hum

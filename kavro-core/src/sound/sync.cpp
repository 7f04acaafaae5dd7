/*
 * Finds where one sound lies inside a longer one by comparing the shapes of their loudness. Each
 * sound becomes a row of log levels at a common frame rate, less its own moving mean, so the two
 * may differ in sample rate and gain. The first row is then slid along the second, and the lag
 * with the highest normalised correlation wins if it is high enough. The result is an offset in
 * seconds into the second sound, with the correlation as its confidence.
 */
#include "kavro_core/sound/sync.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kavro_core::sound::sync {
namespace {

constexpr std::size_t MEAN_REACH = 40;      // frames each side of the moving mean (±200 ms)
constexpr std::size_t FEWEST_FRAMES = 100;  // half a second: shorter sounds have too little shape to place
constexpr double LEAST_CORRELATION = 0.45;

// The log RMS of each frame; a frame's step may be a fraction of a sample.
std::vector<double> log_rms(std::span<const float> x, double rate) {
    const double q = rate / FRAMES_PER_S;
    if (!(q > 0)) return {};
    const auto frames = static_cast<std::size_t>(std::floor(static_cast<double>(x.size()) / q));
    std::vector<double> e(frames);
    for (std::size_t k = 0; k < frames; ++k) {
        // At 200 frames a second and 44100 Hz a frame is 220.5 samples: frame 0 covers 0 to 219
        // and frame 1 covers 220 to 440, so the rounding never adds up to a drift.
        const auto from = static_cast<std::size_t>(std::floor(q * static_cast<double>(k)));
        const auto to = std::min(static_cast<std::size_t>(std::floor(q * static_cast<double>(k + 1))), x.size());
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
        const double count = static_cast<double>(std::max<std::size_t>(to - from, 1));
        // The small constant keeps the log of a silent frame finite, at about -9.2.
        e[k] = std::log(std::sqrt(sum / count) + 0.0001);
    }
    return e;
}

}  // namespace

std::vector<double> envelope(std::span<const float> samples, double rate) {
    const std::vector<double> e = log_rms(samples, rate);
    const std::size_t c = e.size();
    std::vector<double> prefix(c + 1, 0);
    for (std::size_t i = 0; i < c; ++i) prefix[i + 1] = prefix[i] + e[i];
    std::vector<double> out(c);
    for (std::size_t i = 0; i < c; ++i) {
        // The prefix sums give each mean in constant time. The window shrinks at the ends: frame 0
        // averages 41 frames, one in the middle 81.
        const std::size_t lo = i >= MEAN_REACH ? i - MEAN_REACH : 0;
        const std::size_t hi = std::min(i + MEAN_REACH, c - 1);
        out[i] = e[i] - (prefix[hi + 1] - prefix[lo]) / static_cast<double>(hi - lo + 1);
    }
    return out;
}

std::optional<SoundMatch> find_sound(std::span<const float> first, std::span<const float> second, double first_rate,
                                     double second_rate) {
    std::vector<double> a = envelope(first, first_rate);
    const std::vector<double> b = envelope(second, second_rate);
    const std::size_t na = a.size(), nb = b.size();
    if (na < FEWEST_FRAMES || nb < na) return std::nullopt;
    double mean = 0;
    for (const double v : a) mean += v;
    mean /= static_cast<double>(na);
    double ea = 0;
    for (double& v : a) {
        // With the mean taken out, a sums to 0, so the dot product below needs no correction for
        // the mean of b.
        v -= mean;
        ea += v * v;
    }
    if (!(ea > 1e-6)) return std::nullopt;

    const std::size_t lags = nb - na + 1;
    std::vector<double> corr(lags, 0);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < na; ++i) {
        s1 += b[i];
        s2 += b[i] * b[i];
    }
    const double n = static_cast<double>(na);
    std::size_t best = 0;
    double best_corr = -1;
    for (std::size_t lag = 0; lag < lags; ++lag) {
        if (lag > 0) {
            // Slides the sum and the sum of squares by one frame, which gives the variance of b
            // under each lag without a new pass.
            const double in = b[lag + na - 1], out = b[lag - 1];
            s1 += in - out;
            s2 += in * in - out * out;
        }
        double dot = 0;
        for (std::size_t i = 0; i < na; ++i) dot += a[i] * b[lag + i];
        const double var_b = s2 - s1 * s1 / n;
        // A nearly flat stretch of b has no shape to compare and would divide by about 0, so it
        // scores 0.
        corr[lag] = var_b > 1e-9 ? dot / std::sqrt(ea * var_b) : 0;
        if (corr[lag] > best_corr) {
            best_corr = corr[lag];
            best = lag;
        }
    }
    if (!(best_corr >= LEAST_CORRELATION)) return std::nullopt;
    double lag = static_cast<double>(best);
    if (best > 0 && best + 1 < lags) {
        // Fits a parabola through the peak and its neighbours for a part of a frame: 0.6, 0.8, 0.7
        // give d = -0.3 and a shift of +0.17. At either end a neighbour is lacking, so the whole
        // lag stands.
        const double d = corr[best - 1] - 2 * corr[best] + corr[best + 1];
        if (d < 0) lag += std::clamp((corr[best - 1] - corr[best + 1]) * 0.5 / d, -0.5, 0.5);
    }
    return SoundMatch{lag / FRAMES_PER_S, std::min(best_corr, 1.0)};
}

}  // namespace kavro_core::sound::sync

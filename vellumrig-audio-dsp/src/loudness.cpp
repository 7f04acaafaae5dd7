/*
 * Measures loudness in LUFS over 100 ms steps, with sample and true peaks taken per channel along
 * the way. process cuts the incoming blocks at step boundaries, run_chunk filters each channel and
 * sums its squares, and complete_step turns a full step into the momentary and short-term values.
 * Those values also go into two histograms, from which integrated and loudness_range work out
 * their gated results on demand, so memory stays fixed however long the programme runs. A step
 * still being filled counts in the peaks but not yet in the loudness.
 */
#include "vellumrig_audio_dsp/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumrig_audio_dsp::loudness {

namespace {

constexpr double NEG_INF = -std::numeric_limits<double>::infinity();

// Takes tiny filter states to exactly 0, so that a decaying tail never lingers in denormal
// numbers, which are slow to compute with.
double flush(double s) { return (s < 1e-30 && s > -1e-30) ? 0.0 : s; }

std::uint32_t oversampling_factor(double rate) {
    if (rate < 88200) return 4;
    if (rate < 176400) return 2;
    return 1;
}

// The first bin a gate at `threshold` LUFS keeps; bins are counted whole.
std::size_t first_kept(double mean_energy, double threshold) {
    // Blocks under -70 LUFS were never added, so a lower threshold keeps all the bins.
    if (mean_energy <= 0 || threshold < -70) return 0;
    return Histogram::bin_of(threshold);
}

}  // namespace

std::size_t Histogram::bin_of(double lufs) {
    // Bins are 0.01 LU wide from -70 up: -22.995 LUFS gives 4700.5, hence bin 4700.
    const double b = std::floor((lufs + 70) / 0.01);
    if (!(b > 0)) return 0;
    // The cap at 1e9 comes before the cast, since converting an infinite double to an integer is
    // undefined.
    return std::min(static_cast<std::size_t>(std::min(b, 1e9)), BINS - 1);
}

void Histogram::add(double lufs, double energy) {
    const std::size_t b = bin_of(lufs);
    counts[b] += 1;
    energies[b] += energy;
}

void Histogram::clear() {
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(energies.begin(), energies.end(), 0.0);
}

// Surround channels count 1.41 times, and the fourth channel of the 6 and 8 channel layouts, the
// LFE, does not count at all.
std::vector<double> default_channel_weights(std::size_t channels) {
    switch (channels) {
        case 5:
            return {1, 1, 1, 1.41, 1.41};
        case 6:
            return {1, 1, 1, 0, 1.41, 1.41};
        case 8:
            return {1, 1, 1, 0, 1.41, 1.41, 1.41, 1.41};
        default:
            return std::vector<double>(channels, 1.0);
    }
}

// Coefficients of two biquads in series, a high shelf and then a high-pass, each stored as b0, b1,
// b2, a1, a2 for a leading a0 of 1. Deriving them through tan from the rate keeps the curve in
// place at rates other than 48 kHz.
std::array<double, 10> k_weighting(double fs) {
    std::array<double, 10> k{};
    {
        const double kk = std::tan(5284.078578647628 / fs);
        const double vh = 1.5848647011308556, vb = 1.2587209302325617, q = 0.7071752369554196;
        const double a0 = 1 + kk / q + kk * kk;
        k[0] = (vh + vb * kk / q + kk * kk) / a0;
        k[1] = 2 * (kk * kk - vh) / a0;
        k[2] = (vh - vb * kk / q + kk * kk) / a0;
        k[3] = 2 * (kk * kk - 1) / a0;
        k[4] = (1 - kk / q + kk * kk) / a0;
    }
    {
        const double kk = std::tan(119.8061151453059 / fs);
        const double q = 0.5003270373238773;
        const double a0 = 1 + kk / q + kk * kk;
        k[5] = 1, k[6] = -2, k[7] = 1;
        k[8] = 2 * (kk * kk - 1) / a0;
        k[9] = (1 - kk / q + kk * kk) / a0;
    }
    return k;
}

LoudnessMeter::LoudnessMeter(std::size_t channels, double sample_rate)
    : weights_(default_channel_weights(std::max<std::size_t>(channels, 1))),
      filter_states_(std::max<std::size_t>(channels, 1), std::array<double, 4>{}),
      step_sums_(std::max<std::size_t>(channels, 1), 0.0),
      sample_peaks_(std::max<std::size_t>(channels, 1), 0.0f),
      true_peaks_(std::max<std::size_t>(channels, 1), 0.0f),
      oversampler_(oversampling_factor(sample_rate)),
      peak_rings_(std::max<std::size_t>(channels, 1)),
      channel_count_(std::max<std::size_t>(channels, 1)),
      k_weighting_(k_weighting(sample_rate)),
      step_len_(static_cast<std::uint32_t>(std::max(std::round(sample_rate * 0.1), 1.0))),
      momentary_(NEG_INF),
      short_term_(NEG_INF),
      max_momentary_(NEG_INF),
      max_short_term_(NEG_INF) {}

void LoudnessMeter::reset() {
    std::fill(step_sums_.begin(), step_sums_.end(), 0.0);
    block_histogram_.clear();
    short_histogram_.clear();
    for (auto& s : filter_states_) s = {};
    std::fill(sample_peaks_.begin(), sample_peaks_.end(), 0.0f);
    std::fill(true_peaks_.begin(), true_peaks_.end(), 0.0f);
    for (auto& r : peak_rings_) r.clear();
    step_fill_ = 0;
    step_ring_ = {};
    ring_pos_ = 0;
    steps_done_ = 0;
    momentary_ = short_term_ = max_momentary_ = max_short_term_ = NEG_INF;
}

// Reads as many samples as the shortest given channel holds. At 48 kHz a step is 4800 samples:
// with 4500 already in, a block of 1000 runs as chunks of 300 and 700, with the step completed
// between them.
void LoudnessMeter::process(std::span<const std::span<const float>> channels) {
    if (channels.empty()) return;
    const std::size_t given = std::min(channels.size(), channel_count_);
    std::size_t n = channels[0].size();
    for (std::size_t c = 1; c < given; ++c) n = std::min(n, channels[c].size());
    std::size_t done = 0;
    while (done < n) {
        const std::size_t len = std::min<std::size_t>(step_len_ - step_fill_, n - done);
        run_chunk(channels, given, done, len);
        done += len;
        step_fill_ += static_cast<std::uint32_t>(len);
        if (step_fill_ >= step_len_) complete_step();
    }
}

void LoudnessMeter::run_chunk(std::span<const std::span<const float>> channels, std::size_t given, std::size_t from,
                              std::size_t len) {
    const auto& k = k_weighting_;
    for (std::size_t c = 0; c < channel_count_; ++c) {
        auto& st = filter_states_[c];
        double s1 = st[0], s2 = st[1], h1 = st[2], h2 = st[3];
        double sum = 0;
        float peak = sample_peaks_[c];
        float tpeak = true_peaks_[c];
        auto& ring = peak_rings_[c];
        // A channel the caller left out is run on silence, so its filters and peak history keep
        // time with the others.
        const bool have = c < given;
        for (std::size_t i = 0; i < len; ++i) {
            // NaN and infinite samples are measured as silence, so they never reach the filter states.
            const float raw = have ? channels[c][from + i] : 0.0f;
            const float xf = std::isfinite(raw) ? raw : 0.0f;
            const double x = xf;
            const double y = k[0] * x + s1;
            s1 = flush(k[1] * x - k[3] * y + s2);
            s2 = flush(k[2] * x - k[4] * y);
            const double z = k[5] * y + h1;
            h1 = flush(k[6] * y - k[8] * z + h2);
            h2 = flush(k[7] * y - k[9] * z);
            sum += z * z;
            peak = std::max(peak, std::fabs(xf));
            const float cand = ring.peak(oversampler_, xf);
            if (cand > tpeak) tpeak = cand;
        }
        st = {s1, s2, h1, h2};
        step_sums_[c] += sum;
        sample_peaks_[c] = peak;
        true_peaks_[c] = tpeak;
    }
}

void LoudnessMeter::complete_step() {
    double e = 0;
    for (std::size_t c = 0; c < channel_count_; ++c) {
        e += weights_[c] * step_sums_[c];
        step_sums_[c] = 0;
    }
    step_ring_[ring_pos_] = e;
    ring_pos_ = (ring_pos_ + 1) % 30;
    step_fill_ = 0;
    steps_done_ += 1;
    double e4 = 0;
    // ring_pos_ has already moved on, so j = 1 is the step just stored; adding 30 keeps the
    // unsigned index from wrapping below 0.
    for (std::size_t j = 1; j <= 4; ++j) e4 += step_ring_[(ring_pos_ + 30 - j) % 30];
    double e30 = 0;
    for (double v : step_ring_) e30 += v;
    const double em = e4 / (4.0 * step_len_);
    const double es = e30 / (30.0 * step_len_);
    momentary_ = em > 0 ? 10 * std::log10(em) - 0.691 : NEG_INF;
    short_term_ = es > 0 ? 10 * std::log10(es) - 0.691 : NEG_INF;
    // Until four steps are in, the empty ring slots pull the mean down (one step alone reads about
    // 6 dB low), so early values stay out of the histogram and the maximum.
    if (steps_done_ >= 4) {
        if (em > 0 && momentary_ >= -70) block_histogram_.add(momentary_, em);
        max_momentary_ = std::max(max_momentary_, momentary_);
    }
    if (steps_done_ >= 30) {
        if (es > 0 && short_term_ >= -70) short_histogram_.add(short_term_, es);
        max_short_term_ = std::max(max_short_term_, short_term_);
    }
}

// Gates twice: blocks under -70 LUFS never got in, and those more than 10 LU below the mean of the
// rest are then dropped. With a first mean of -20 LUFS the second sum starts near bin 4000. Real
// energies are averaged, not bin centres, so only the gate is rounded to a bin.
double LoudnessMeter::integrated() const {
    const Histogram& h = block_histogram_;
    std::uint64_t n = 0;
    double s = 0;
    for (std::size_t b = 0; b < Histogram::BINS; ++b) n += h.counts[b], s += h.energies[b];
    if (n == 0) return NEG_INF;
    const double mean = s / static_cast<double>(n);
    const double t = mean > 0 ? 10 * std::log10(mean) - 0.691 - 10 : NEG_INF;
    const std::size_t from = first_kept(mean, t);
    std::uint64_t n2 = 0;
    double s2 = 0;
    for (std::size_t b = from; b < Histogram::BINS; ++b) n2 += h.counts[b], s2 += h.energies[b];
    if (n2 == 0 || s2 / static_cast<double>(n2) <= 0) return NEG_INF;
    return 10 * std::log10(s2 / static_cast<double>(n2)) - 0.691;
}

// The spread between the 10th and 95th percentiles of the short-term values, after a gate 20 LU
// below their mean energy.
double LoudnessMeter::loudness_range() const {
    const Histogram& h = short_histogram_;
    std::uint64_t n = 0;
    double s = 0;
    for (std::size_t b = 0; b < Histogram::BINS; ++b) n += h.counts[b], s += h.energies[b];
    if (n == 0) return 0;
    const double mean = s / static_cast<double>(n);
    const double t = mean > 0 ? 10 * std::log10(mean) - 0.691 - 20 : NEG_INF;
    const std::size_t from = first_kept(mean, t);
    std::uint64_t m = 0;
    for (std::size_t b = from; b < Histogram::BINS; ++b) m += h.counts[b];
    if (m == 0) return 0;
    const std::uint64_t last = m - 1;
    // Ranks count from 0 to last: 101 kept values put the 10% rank at 10 and the 95% rank at 95.
    const auto rank = [&](double share) {
        return std::min(static_cast<std::uint64_t>(std::round(share * static_cast<double>(last))), last);
    };
    const auto value_at = [&](std::uint64_t r) {
        std::uint64_t total = 0;
        for (std::size_t b = from; b < Histogram::BINS; ++b) {
            total += h.counts[b];
            if (total > r) return (static_cast<double>(b) + 0.5) * 0.01 - 70;
        }
        return 19.995;
    };
    return std::max(value_at(rank(0.95)) - value_at(rank(0.10)), 0.0);
}

}  // namespace vellumrig_audio_dsp::loudness

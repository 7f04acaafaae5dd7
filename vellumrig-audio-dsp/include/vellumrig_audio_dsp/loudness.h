// A streaming loudness meter after ITU-R BS.1770 and EBU R128: momentary, short-term and integrated loudness,
// loudness range and per-channel sample and true peaks.
#pragma once

#include "vellumrig_audio_dsp/oversample.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vellumrig_audio_dsp::loudness {

/// Gating histogram: 9000 bins of 0.01 LU from -70 LUFS up; the last bin takes everything louder.
struct Histogram {
    static constexpr std::size_t BINS = 9000;
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(BINS, 0);
    std::vector<double> energies = std::vector<double>(BINS, 0.0);

    static std::size_t bin_of(double lufs);
    void add(double lufs, double energy);
    void clear();
};

/// Channel weights by channel count: 5, 6 and 8 channels weight the surrounds 1.41 and the LFE 0; any other
/// count weights every channel 1.
[[nodiscard]] std::vector<double> default_channel_weights(std::size_t channels);

class LoudnessMeter {
  public:
    /// A meter for max(channels, 1) channels at `sample_rate` Hz.
    LoudnessMeter(std::size_t channels, double sample_rate);

    /// Clears every measurement; the configuration stays.
    void reset();
    /// Feeds the next stretch of audio: the shortest of the given slices sets the length, extra slices are
    /// ignored and meter channels without a slice get zeros.
    void process(std::span<const std::span<const float>> channels);

    /// Integrated loudness in LUFS; -inf when nothing passed the gates.
    [[nodiscard]] double integrated() const;
    /// Loudness range in LU; 0 when there is nothing to measure.
    [[nodiscard]] double loudness_range() const;

    [[nodiscard]] double momentary() const { return momentary_; }
    [[nodiscard]] double short_term() const { return short_term_; }
    [[nodiscard]] double max_momentary() const { return max_momentary_; }
    [[nodiscard]] double max_short_term() const { return max_short_term_; }
    [[nodiscard]] std::span<const float> sample_peaks() const { return sample_peaks_; }
    [[nodiscard]] std::span<const float> true_peaks() const { return true_peaks_; }
    [[nodiscard]] std::size_t channel_count() const { return channel_count_; }
    [[nodiscard]] std::uint32_t step_len() const { return step_len_; }

  private:
    void run_chunk(std::span<const std::span<const float>> channels, std::size_t given, std::size_t from,
                   std::size_t len);
    void complete_step();

    std::vector<double> weights_;
    std::vector<std::array<double, 4>> filter_states_;
    std::vector<double> step_sums_;
    Histogram block_histogram_;
    Histogram short_histogram_;
    std::vector<float> sample_peaks_;
    std::vector<float> true_peaks_;
    oversample::PolyphaseBank oversampler_;
    std::vector<oversample::Interpolator> peak_rings_;
    std::size_t channel_count_;
    std::array<double, 10> k_weighting_{};
    std::uint32_t step_len_;
    std::uint32_t step_fill_ = 0;
    std::array<double, 30> step_ring_{};
    std::size_t ring_pos_ = 0;
    std::uint64_t steps_done_ = 0;
    double momentary_, short_term_, max_momentary_, max_short_term_;
};

/// The K-weighting of BS.1770 for any sample rate: b0 b1 b2 a1 a2 of the pre-filter, then of the high-pass.
[[nodiscard]] std::array<double, 10> k_weighting(double sample_rate);

}  // namespace vellumrig_audio_dsp::loudness

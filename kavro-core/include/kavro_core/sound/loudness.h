// Loudness of finished sound: integrated loudness (BS.1770 gating), true peak, a limiter envelope, and the
// search for the gain that reaches a loudness target under a true-peak ceiling.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kavro_core::sound::loudness {

/// Result of `search_gain`. Not `applied` when no gain is needed or none can be found.
struct GainSearch {
    double input_lufs = 0;
    double output_lufs = 0;
    double gain_db = 0;
    double limit = 0;  ///< limiter level, linear amplitude
    bool applied = false;
};

/// Result of `normalize_loudness`.
struct Normalized {
    Channels channels;
    double input_lufs = 0;
    double output_lufs = 0;
    double gain_db = 0;
    bool applied = false;
};

/// The three 16-tap fractional-delay filters (a = 0.25, 0.5, 0.75) used between the loudest samples.
using Phases = std::array<std::array<double, 16>, 3>;
[[nodiscard]] const Phases& phases();

/// K-weighted energy per step of `step` samples of gain x x x envelope.
[[nodiscard]] std::vector<double> step_energies(std::span<const float> samples, std::size_t step,
                                                std::span<const float> envelope, double rate, double gain);

/// Integrated loudness in LUFS of every channel weighted 1; -inf for silence or no samples.
[[nodiscard]] double loudness_of(const Channels& channels, std::span<const float> envelope, double rate, double gain);

/// The largest interpolated magnitude between samples d and d + 1.
[[nodiscard]] double inter_sample_peak(std::span<const float> x, std::size_t bound, std::size_t d);

/// True peak in dBTP; -inf for silence.
[[nodiscard]] double true_peak_db(const Channels& channels);

/// The gain envelope (at most 1) that keeps gain x |x| under `limit`, with a 2 ms attack and 80 ms release.
void limit_envelope(const Channels& channels, std::vector<float>& envelope, double rate, double gain, double limit);

/// destination = g1 x source x limiter envelope, then trimmed when its true peak is above the ceiling;
/// returns the trim in dB (0 when none).
double apply_limited_gain(const Channels& source, Channels& destination, double rate, double sample_gain,
                          double detector_gain, double limit, double ceiling_dbtp);

/// Finds the gain that brings the channels to `target_lufs` with a limiter keeping them under the ceiling.
/// When given, `envelope` holds the limiter envelope of the returned gain afterwards.
[[nodiscard]] GainSearch search_gain(const Channels& channels, std::vector<float>* envelope, double rate,
                                     double target_lufs, double ceiling_dbtp);

/// The channels brought to the target loudness under the true-peak ceiling (a copy when nothing applies).
[[nodiscard]] Normalized normalize_loudness(const Channels& channels, double rate, double target_lufs,
                                            double ceiling_dbtp);

}  // namespace kavro_core::sound::loudness

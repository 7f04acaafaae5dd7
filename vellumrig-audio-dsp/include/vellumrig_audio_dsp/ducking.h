// When a sound is active: its level curve at a fixed hop, and the spans where that level is above a threshold.
#pragma once

#include <span>
#include <utility>
#include <vector>

namespace vellumrig_audio_dsp::ducking {

/// A time span in seconds.
using Span = std::pair<double, double>;

/// The mean-square level of the channels in dB, one value per hop over a centred window, floored at -120 dB.
/// Empty for no channels or no samples.
[[nodiscard]] std::vector<float> envelope_db(std::span<const std::span<const float>> channels, float sample_rate,
                                             float hop_s, float window_s);

/// The spans where the level is above `threshold_db`, gaps shorter than `gap_s` bridged first, then spans
/// shorter than `shortest_s` dropped; ascending and non-overlapping.
[[nodiscard]] std::vector<Span> activity(std::span<const float> levels, float hop_s, float threshold_db,
                                         float shortest_s, float gap_s);

}  // namespace vellumrig_audio_dsp::ducking

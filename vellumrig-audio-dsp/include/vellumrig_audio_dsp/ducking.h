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

/// Whether the sound around each hop sounds like speech, one flag per hop as `envelope_db` gives its levels:
/// speech comes in syllables, so its level over the ~0.6 s around a hop swings by several dB (a standard deviation
/// of at least 6 dB of 20 ms levels) and its zero-crossing rate changes between voiced and unvoiced sounds (a
/// relative spread of at least 0.2 over the sounding 20 ms frames). A steady tone, a held chord, a drone or a
/// steady noise is not speech. The level is that of the sound above 150 Hz, where a voice's harmonics lie, so a
/// rumble below it (brown noise, wind) is not speech either; nor is a sound that sounds for a moment (a click) or
/// stops once (a sound cut off): speech sounds for a quarter of the time around a hop at least, and its level swings
/// down and up again. Empty for no samples.
[[nodiscard]] std::vector<bool> speech_like(std::span<const float> mono, float sample_rate, float hop_s);

/// The share of the sounding hops (above -40 dB over 0.1 s) of `mono` that sound like speech, 0 to 1; 0 for a
/// silent sound. A voice recording gives well over a half, music or a tone next to none.
[[nodiscard]] double speech_share(std::span<const float> mono, float sample_rate);

/// `levels` with every hop that does not sound like speech (`speech_like` of the same sound) put at -120 dB.
[[nodiscard]] std::vector<float> speech_levels(std::span<const float> levels, const std::vector<bool>& speech);

}  // namespace vellumrig_audio_dsp::ducking

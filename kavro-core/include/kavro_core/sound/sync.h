// Finding where one sound occurs inside another by comparing their loudness envelopes: used to line a clip up
// with the voiceover by its sound. Pure functions, safe on any thread.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace kavro_core::sound::sync {

/// Envelope frames per second: both sounds are compared frame by frame at this rate, whatever their sample rate.
inline constexpr double FRAMES_PER_S = 200;

/// Where a sound was found: `offset` in seconds (may hold a fraction of a frame) and `confidence` (at most 1).
struct SoundMatch {
    double offset = 0;
    double confidence = 0;
    bool operator==(const SoundMatch&) const = default;
};

/// The loudness envelope of mono samples at `rate` Hz: the log RMS of each 5 ms frame with its slow changes
/// (a moving mean over ±200 ms) taken out, so only the shape of the sound is left.
[[nodiscard]] std::vector<double> envelope(std::span<const float> samples, double rate);

/// Where `first` begins inside `second` (both mono), by the Pearson correlation of their envelopes. None when
/// the first is shorter than half a second or longer than the second, has no shape (silent or steady), or
/// matches nowhere with a correlation of at least 0.45.
[[nodiscard]] std::optional<SoundMatch> find_sound(std::span<const float> first, std::span<const float> second,
                                                   double first_rate, double second_rate);

}  // namespace kavro_core::sound::sync

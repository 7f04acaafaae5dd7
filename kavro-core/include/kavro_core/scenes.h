// Scene-change maths over small sampled pictures of a clip: where the picture cuts to a new shot, and which of those
// cuts separate scenes of different colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kavro_core::scenes {

/// The sampled picture's size: 32 × 18 pixels, RGBA, top row first.
inline constexpr std::uint32_t SAMPLE_WIDTH = 32;
inline constexpr std::uint32_t SAMPLE_HEIGHT = 18;

/// One sampled picture: RGBA bytes of a 32 × 18 picture and its time in seconds. Shorter data is read as far as it
/// goes. `width` is the sampler's own note of the picture's width; the maths reads the fixed layout above.
struct SceneFrame {
    std::vector<std::uint8_t> rgba;
    double time = 0;
    std::uint32_t width = SAMPLE_WIDTH;
    bool operator==(const SceneFrame&) const = default;
};

/// The mean red, green and blue of each cell of a 3 × 4 grid (rows of 6 pixels, columns of 8): cell k = 4 × row +
/// column at positions 3k, 3k + 1, 3k + 2. A cell without pixels in the data holds zeros.
using ColourGrid = std::array<double, 36>;

/// Mean absolute difference of the red, green and blue bytes of two pictures (0 to 255), over the pixels both
/// hold; 0 when none.
[[nodiscard]] double difference(const SceneFrame& a, const SceneFrame& b);

/// The cut times, in seconds, ascending: a frame whose difference from the one before is at least 25 and at least
/// 3.5 × the median difference of up to 15 frames on each side (itself left out; the upper middle value of an even
/// count) + 4, at least `min_gap` seconds after the cut before. Fewer than 2 frames give none.
[[nodiscard]] std::vector<double> scene_changes(std::span<const SceneFrame> frames, double min_gap);

/// The colour grid of one picture.
[[nodiscard]] ColourGrid grid_of(const SceneFrame& frame);

/// The cuts of `cuts` where a new scene starts: the shots between cuts merge into the current scene (its grid the
/// running mean of theirs) until one starts at least 2 s after the scene began with a grid that differs from the
/// scene's mean by at least 28 on average. No frames or no cuts give none.
[[nodiscard]] std::vector<double> scene_groups(std::span<const SceneFrame> frames, std::span<const double> cuts);

}  // namespace kavro_core::scenes

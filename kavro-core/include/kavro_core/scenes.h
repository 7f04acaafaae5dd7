// Scene-change maths over small sampled pictures of a clip: where the picture cuts to a new shot, and which of those
// cuts separate scenes of different colour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavro_core::scenes {

/// One sampled picture: RGBA bytes of a small picture `width` pixels wide (every frame of one list has the same
/// size), and its time in seconds.
struct SceneFrame {
    std::vector<std::uint8_t> rgba;
    double time = 0;
    std::uint32_t width = 0;
    bool operator==(const SceneFrame&) const = default;
};

/// Mean absolute difference of the red, green and blue bytes of two pictures of one size (0 to 255); 0 for
/// pictures of different sizes.
[[nodiscard]] double difference(const SceneFrame& a, const SceneFrame& b);

/// The cut times, in seconds: a frame that differs from the one before by at least 25 and by at least 3.5 × the
/// median difference of its neighbourhood (15 frames before, 16 after) + 4, at least `min_gap` seconds after the
/// cut before. Fewer than 2 frames give none.
[[nodiscard]] std::vector<double> scene_changes(std::span<const SceneFrame> frames, double min_gap);

/// The cuts of `cuts` that separate scenes whose mean colour signatures (a 3 × 4 grid of mean red, green and blue)
/// differ by at least 28 on average, each at least 2 s after the cut kept before; the cuts in between merge into
/// the scene before. No frames or no cuts give none.
[[nodiscard]] std::vector<double> scene_groups(std::span<const SceneFrame> frames, std::span<const double> cuts);

}  // namespace kavro_core::scenes

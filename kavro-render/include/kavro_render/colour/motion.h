// The camera motion between two small grey pictures: blocks matched by their sum of absolute differences, their
// displacements fitted with a similarity (shift, turn, scale) and fitted again without the outliers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kavro_render::colour::motion {

/// How the content of the earlier picture moves into the later one: dx and dy (pixels, x right, y down), the
/// angle (radians) and the scale (factor).
struct Motion {
    double dx = 0;
    double dy = 0;
    double angle = 0;
    double scale = 1;
    bool operator==(const Motion&) const = default;
};

/// One matched block: its centre relative to the picture's centre and its measured displacement (pixels).
struct Track {
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 0;
};

/// The smallest picture side `estimate_motion` measures (a margin of 9 and a search of 7 around 12-pixel blocks).
inline constexpr std::uint32_t LEAST_SIDE = 30;

/// The motion from `earlier` to `later`, both `width` × `height` grey bytes, rows one after another. Pictures
/// smaller than `LEAST_SIDE` on a side, or too short buffers, give no motion (0, 0, 0, 1).
[[nodiscard]] Motion estimate_motion(std::span<const std::uint8_t> earlier, std::span<const std::uint8_t> later,
                                     std::uint32_t width, std::uint32_t height);

/// The least-squares similarity (tx, ty, a, b) under which a point (x, y) moves by (tx + a·x − b·y,
/// ty + b·x + a·y); none when the tracks do not settle it (a pivot below 1e-9).
[[nodiscard]] std::optional<std::array<double, 4>> fit(std::span<const Track> tracks);

}  // namespace kavro_render::colour::motion

#pragma once
// Transition sides on the frame: placing a side (moved, scaled, turned, faded, clipped) and drawing a library
// program over a whole target from two pictures.

#include <array>
#include <cstdint>

namespace kavro_render::gpu::mix {

/// How one side of a classic transition lies on the frame at one moment.
struct PutDraw {
    double scale = 1;
    /// Radians.
    double turn = 0;
    /// Frame pixels.
    std::array<double, 2> move{};
    double opacity = 1;
    /// 0 none, 1 keep left of a vertical line, 2 keep above a horizontal line, 3 keep inside a circle about the
    /// frame centre, 4 soft edge.
    int clip_kind = 0;
    /// The line's x or y, the radius, or the soft edge's x; then the soft edge's width.
    std::array<double, 2> clip{};
};

}  // namespace kavro_render::gpu::mix

// The built-in ("classic") transitions as drawing steps: at a progress, which side is drawn, where it lies on the
// frame, how opaque and blurred it is and which part of the frame it may cover.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_render::transition {

/// The whole frame.
struct ClipNone {
    bool operator==(const ClipNone&) const = default;
};
/// Frame pixels left of the vertical line at x.
struct ClipLeftOf {
    double x = 0;
    bool operator==(const ClipLeftOf&) const = default;
};
/// Frame pixels above the horizontal line at y.
struct ClipAbove {
    double y = 0;
    bool operator==(const ClipAbove&) const = default;
};
/// Pixels within `radius` of the frame centre.
struct ClipCircle {
    double radius = 0;
    bool operator==(const ClipCircle&) const = default;
};
/// Full coverage left of x, fading linearly to none at x + width.
struct ClipSoftEdge {
    double x = 0, width = 0;
    bool operator==(const ClipSoftEdge&) const = default;
};
/// Which part of the frame a step may cover; the variant index is the put pass's clip kind (0 to 4).
using StepClip = std::variant<ClipNone, ClipLeftOf, ClipAbove, ClipCircle, ClipSoftEdge>;

/// One side placed on the frame.
struct ClassicStep {
    StepClip clip;
    double scale = 1;                  ///< about the side's centre
    double turn = 0;                   ///< radians, about the side's centre
    std::array<double, 2> move{0, 0};  ///< frame pixels
    double opacity = 1;
    double blur = 0;        ///< standard deviation of the blur pass, pixels; 0 for none
    std::uint8_t side = 0;  ///< 0 the outgoing ("from") side, 1 the incoming ("to") side

    /// Scale 1, no turn and no move: the side lies exactly over the frame.
    [[nodiscard]] bool identity() const { return scale == 1 && turn == 0 && move[0] == 0 && move[1] == 0; }
    bool operator==(const ClassicStep&) const = default;
};

/// The steps, drawn first to last over a frame cleared to `background` (red, green, blue, 0 to 1).
struct ClassicDraw {
    std::vector<ClassicStep> steps;
    std::array<double, 3> background{0, 0, 0};
    bool operator==(const ClassicDraw&) const = default;
};

/// The steps of the classic transition `name` at progress p (clamped to 0..1) on a w × h frame. Names without
/// steps of their own draw as "dissolve".
[[nodiscard]] ClassicDraw classic_draw(std::string_view name, double p, double w, double h);

}  // namespace kavro_render::transition

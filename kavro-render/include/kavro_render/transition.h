// The built-in ("classic") transitions as drawing steps: at a progress, which side is drawn, how it is placed,
// clipped, faded and blurred, over which background colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_render::transition {

struct ClipNone {
    bool operator==(const ClipNone&) const = default;
};
/// Keep frame pixels left of the vertical line at x.
struct ClipLeftOf {
    double x = 0;
    bool operator==(const ClipLeftOf&) const = default;
};
/// Keep frame pixels above the horizontal line at y.
struct ClipAbove {
    double y = 0;
    bool operator==(const ClipAbove&) const = default;
};
/// Keep pixels within the radius of the frame centre.
struct ClipCircle {
    double radius = 0;
    bool operator==(const ClipCircle&) const = default;
};
/// Full coverage left of x, fading linearly to none at x + width.
struct ClipSoftEdge {
    double x = 0, width = 0;
    bool operator==(const ClipSoftEdge&) const = default;
};
/// Which part of the frame a step may cover; the index is the put pass's clip kind.
using StepClip = std::variant<ClipNone, ClipLeftOf, ClipAbove, ClipCircle, ClipSoftEdge>;

/// One side drawn over the frame.
struct ClassicStep {
    StepClip clip = ClipNone{};
    double scale = 1;                      ///< about the side's centre
    double turn = 0;                       ///< radians about the side's centre
    std::pair<double, double> move{0, 0};  ///< frame pixels
    double opacity = 1;
    double blur = 0;        ///< 0 for none
    std::uint8_t side = 0;  ///< 0 the outgoing side, 1 the incoming side
    bool operator==(const ClassicStep&) const = default;
};

struct ClassicDraw {
    std::vector<ClassicStep> steps;             ///< drawn first to last
    std::array<double, 3> background{0, 0, 0};  ///< what the frame is cleared to, 0..1
    bool operator==(const ClassicDraw&) const = default;
};

/// The steps of a built-in transition by name at progress p (clamped to 0..1) on a W x H frame; a name that is not
/// one of the built-in transitions draws as "dissolve".
[[nodiscard]] ClassicDraw classic_draw(std::string_view name, double p, double W, double H);

}  // namespace kavro_render::transition

// The move of a cut's picture over its time, kept under the cut's "motion": a zoom from one scale to another,
// eased or not, and a pan that places the enlarged picture in the frame.
#pragma once

#include "kavro_core/json.h"

#include <string_view>

namespace kavro_core::motion {

// The keys of a cut's motion object.
inline constexpr std::string_view ZOOM_FROM = "zoomFrom";
inline constexpr std::string_view ZOOM_TO = "zoomTo";
inline constexpr std::string_view PAN_X = "panX";
inline constexpr std::string_view PAN_Y = "panY";
inline constexpr std::string_view EASE = "ease";
inline constexpr std::string_view CENTRED = "centred";

struct Motion {
    double zoom_from = 1;  ///< the picture's zoom at the cut's start
    double zoom_to = 1;    ///< at its end
    bool ease = false;     ///< the zoom eases in and out rather than moving evenly
    double pan_x = 0;      ///< -1..1 when used: where the enlarged picture is held, from its left edge to its right
    double pan_y = 0;
    /// The pan moves the picture's centre (a position in the picture) rather than choosing among its edges.
    bool centred = false;

    bool operator==(const Motion&) const = default;
};

/// Reads a motion value: any member missing or not a number keeps its default, a flag is set only by the JSON value
/// true, and anything but an object is the motion that does not move.
[[nodiscard]] Motion read_motion(const json::Value& motion);

/// The motion of a cut's kept "motion", read the first time it is asked and kept with the value until it changes.
[[nodiscard]] const Motion& motion_of(const json::Shared<json::Value>& motion);

}  // namespace kavro_core::motion

// The rectangle of picture and crop boxes, and where a main-track picture lies in the frame: its photo motion
// (pan and zoom) and the crop around a video's focus box.
#pragma once

#include "kavro_core/focus.h"
#include "kavro_core/json.h"
#include "kavro_core/motion.h"

#include <optional>
#include <ostream>

namespace kavro_render::rects {

namespace json = kavro_core::json;

/// Top-left corner, width and height; frame or box pixels for layers, fractions of the picture for crops.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

/// The zoom of a photo motion at progress p (clamped to 0..1).
[[nodiscard]] double zoom_at(const kavro_core::motion::Motion& motion, double p);

/// Where a photo of iw x ih pixels lies in a W x H frame at progress p of its motion: it covers the frame, zoomed
/// by the motion and slid by its pan (-1..1) or centred on the panned point.
[[nodiscard]] Rect photo_rect(const kavro_core::motion::Motion& motion, double iw, double ih, double W, double H,
                              double p);

/// Where a video of iw x ih pixels lies so that the frame shows the crop of the frame's shape around the centre of
/// its focus box.
[[nodiscard]] Rect focus_rect(const kavro_core::focus::FocusBox& focus, double iw, double ih, double W, double H);

}  // namespace kavro_render::rects

// The crop window's handle drag: moving the crop or one of its edges or corners, with an optional locked aspect.
#pragma once

#include "kavro_render/rects.h"

#include <optional>
#include <ostream>

namespace kavro_render::crop_box {

/// N is the top edge, S the bottom, E the right, W the left; two letters are corners.
enum class Handle { Move, N, S, E, W, Ne, Nw, Se, Sw };

std::ostream& operator<<(std::ostream& out, Handle h);

/// The crop (fractions of the picture) after dragging a handle by (dx, dy) fractions of the shown picture.
/// `lock` is an aspect ratio (width over height in picture pixels); pw and ph the picture's size in pixels.
[[nodiscard]] rects::Rect drag_box(const rects::Rect& rect, Handle handle, std::optional<double> lock, double dx,
                                   double dy, double pw, double ph);

}  // namespace kavro_render::crop_box

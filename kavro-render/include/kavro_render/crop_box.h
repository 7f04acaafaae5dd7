// The crop window's handle drag: moving the crop or one of its edges or corners, with an optional locked aspect;
// and how a crop shows on a picture that is flipped or turned in the frame.
#pragma once

#include "kavro_render/rects.h"

#include <optional>
#include <ostream>
#include <utility>

namespace kavro_render::crop_box {

/// N is the top edge, S the bottom, E the right, W the left; two letters are corners.
enum class Handle { Move, N, S, E, W, Ne, Nw, Se, Sw };

std::ostream& operator<<(std::ostream& out, Handle h);

/// The crop (fractions of the picture) after dragging a handle by (dx, dy) fractions of the shown picture.
/// `lock` is an aspect ratio (width over height in picture pixels); pw and ph the picture's size in pixels.
[[nodiscard]] rects::Rect drag_box(const rects::Rect& rect, Handle handle, std::optional<double> lock, double dx,
                                   double dy, double pw, double ph);

/// How a picture shows in the frame: mirrored inside its box (a flip), then its box turned by whole quarter turns
/// clockwise. A crop cuts the box as the flip leaves it, before the turn, so it mirrors with nothing and turns with
/// the box: its left side shows at the top after one quarter turn.
struct Facing {
    bool flip_h = false;
    bool flip_v = false;
    int quarter_turns = 0;  ///< 0 to 3, clockwise
    bool operator==(const Facing&) const = default;
};

/// The facing of a box flipped as given and turned `rotation` degrees clockwise, to the nearest quarter turn.
[[nodiscard]] Facing facing_of(bool flip_h, bool flip_v, double rotation);
/// A part of the box (fractions of it, as the crop cuts it) as it shows with `facing`: fractions of the picture as
/// it stands in the frame, turned.
[[nodiscard]] rects::Rect shown_of(const rects::Rect& kept, const Facing& facing);
/// The part of the box that shows as `shown` (fractions of the picture as it stands in the frame).
[[nodiscard]] rects::Rect kept_of(const rects::Rect& shown, const Facing& facing);
/// The point of the source picture (fractions) seen at point `shown` of the picture as it stands in the frame.
[[nodiscard]] std::pair<double, double> source_at(std::pair<double, double> shown, const Facing& facing);
/// The size the picture stands at in the frame for a source `w` × `h`: the two swapped by an odd quarter turn.
[[nodiscard]] std::pair<double, double> shown_size(double w, double h, const Facing& facing);

}  // namespace kavro_render::crop_box

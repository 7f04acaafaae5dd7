#pragma once
// The line a title's words follow, drawn over the player picture: a stroke simplified, mapped from the picture into
// the title's box (so it stays with the words when the layer moves, turns or is mirrored) and stored in the title's
// typography as "path" in place of its curve. Pure maths; the player's drawing mode uses it.

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "kavro_text/edits.h"

namespace kavro_editor::editor::titles::path {

using Point = std::pair<double, double>;
/// A layer's box on the picture: top-left, top-right, bottom-right, bottom-left, in picture points.
using Corners = std::array<Point, 4>;

/// Points a stored path holds at most.
inline constexpr std::size_t MOST_POINTS = 256;
/// The tolerance strokes are simplified with, in box widths.
inline constexpr double TOLERANCE = 0.004;
/// A stroke whose ends are closer than this (box widths) is not stored.
inline constexpr double LEAST_SPAN = 0.02;

/// The points of `points` that keep its shape within `tolerance` (the first and the last always kept): each dropped
/// point lies within `tolerance` of the line between the kept points around it.
[[nodiscard]] std::vector<Point> simplify(const std::vector<Point>& points, double tolerance);

/// How a box's content is mirrored and shaped: `aspect` is its content height over its content width.
struct BoxShape {
    bool flip_h = false;
    bool flip_v = false;
    double aspect = 1;
};

/// A picture point in box units: x across from the box centre in content widths, y down in content widths, rounded
/// to four decimals; none when the box has no area.
[[nodiscard]] std::optional<Point> to_box(const Corners& box, const BoxShape& shape, Point p);
/// A point in box units back on the picture.
[[nodiscard]] Point from_box(const Corners& box, const BoxShape& shape, Point q);

/// The path stored from a finished stroke of picture points: mapped into the box, simplified, cut to
/// `MOST_POINTS`; none when fewer than two points are left or its ends lie closer than `LEAST_SPAN`.
[[nodiscard]] std::optional<std::vector<Point>> stroke_path(const Corners& box, const BoxShape& shape,
                                                            const std::vector<Point>& stroke);

/// The patch that stores `points` as the title's path (its curve removed), or removes the path (none).
[[nodiscard]] kavro_text::edits::TextPatch path_patch(const std::optional<std::vector<Point>>& points);

}  // namespace kavro_editor::editor::titles::path

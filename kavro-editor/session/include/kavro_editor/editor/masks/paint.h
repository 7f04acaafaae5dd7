#pragma once
// The edits of the two drawn mask shapes: brush masks of painted strokes and pen masks, a closed path through
// clicked points with optional curve handles. Every operation returns a changed copy, or an unchanged one when a
// limit refuses the change. Points are in fractions of the layer's box ((0, 0) top-left, (1, 1) bottom-right);
// every stored coordinate is clamped to 0..1 and rounded to 4 decimals.

#include <cstddef>
#include <optional>
#include <utility>

#include "kavro_core/looks/mask.h"

namespace kavro_editor::editor::mask_paint {

using Point = std::pair<double, double>;
using kavro_core::looks::Mask;

/// The most points a pen path holds.
inline constexpr std::size_t MOST_PEN_POINTS = 64;
/// The most strokes a brush mask holds.
inline constexpr std::size_t MOST_STROKES = 100;
/// The most points all the strokes of a brush mask hold together.
inline constexpr std::size_t MOST_BRUSH_POINTS = 4000;
/// The least distance between successive points of one stroke.
inline constexpr double LEAST_STEP = 0.003;

/// A new stroke of diameter `size` (a fraction of the box's shorter side) beginning at `p`.
[[nodiscard]] Mask brush_start(const Mask& mask, bool erase, double size, Point p);
/// The last stroke carried on to `p`; unchanged when there is no stroke or `p` lies too near its last point.
[[nodiscard]] Mask brush_point(const Mask& mask, Point p);
/// A pen mask without its points, a brush mask without its strokes; any other shape unchanged.
[[nodiscard]] Mask clear_drawn(const Mask& mask);
/// A point without handles appended at `p` (the path closes from it back to the first point).
[[nodiscard]] Mask pen_add(const Mask& mask, Point p);
/// The index of the nearest pen point within `radius` of `p`, a later one winning a tie; none when none is near.
[[nodiscard]] std::optional<std::size_t> pen_hit(const Mask& mask, Point p, double radius);
/// Pen point `index` moved to `p`, its handles going with it.
[[nodiscard]] Mask pen_move(const Mask& mask, std::size_t index, Point p);
/// Pen point `index` removed, the others keeping their order.
[[nodiscard]] Mask pen_remove(const Mask& mask, std::size_t index);
/// The stored form of a coordinate: clamped to 0..1 and rounded to 4 decimals (halves away from zero).
[[nodiscard]] double unit(double v);
/// The total number of brush points of the mask.
[[nodiscard]] std::size_t brush_points(const Mask& mask);

}  // namespace kavro_editor::editor::mask_paint

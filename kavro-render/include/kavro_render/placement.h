// Placing an item's transform in the frame, and the player's on-picture handle drags: scale, rotate, move with
// snapping to frame edges and guides, and alignment to an edge or centre. Frame pixels, origin top left, y down,
// degrees positive clockwise on screen.
#pragma once

#include "kavro_core/looks.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_render::placement {

using Point = std::pair<double, double>;

/// A placed box: its turned corners (top-left, top-right, bottom-right, bottom-left), the bounds of the turned
/// box, its centre and its placed size before turning.
struct FrameBox {
    std::array<Point, 4> corners;
    Point min, max, centre, size;
    bool operator==(const FrameBox&) const = default;
};

/// Where an item's box lies in a W x H frame. `base` is the box's size at scale 1 (the frame size when none).
[[nodiscard]] FrameBox frame_box(const kavro_core::looks::Transform& t, std::optional<Point> base, double W, double H);

/// Scale from a handle dragged from `start` to `current`; snaps a uniform scale near 100 %.
[[nodiscard]] kavro_core::looks::Transform scale_by_drag(const kavro_core::looks::Transform& t, Point start,
                                                         Point current, double W, double H);
/// Rotation from a handle dragged around the box centre; snaps within 3 degrees of a quarter turn.
[[nodiscard]] kavro_core::looks::Transform rotate_by_drag(const kavro_core::looks::Transform& t, Point start,
                                                          Point current, double W, double H);

struct Snapped {
    kavro_core::looks::Transform transform;
    std::vector<double> x_lines;  ///< the vertical line snapped to, if any
    std::vector<double> y_lines;  ///< the horizontal line snapped to, if any
};

/// A move by (dx, dy) frame pixels, snapping the box's edges or centre to the frame's edges and centre and to
/// the given guides when within `threshold` pixels.
[[nodiscard]] Snapped snap_move_lines(const kavro_core::looks::Transform& t, std::optional<Point> base,
                                      const std::vector<double>& x_lines, const std::vector<double>& y_lines, double dx,
                                      double dy, double W, double H, double threshold);

/// Alignment codes: 0 left, 1 centre, 2 right, 3 top, 4 middle, 5 bottom.
[[nodiscard]] kavro_core::looks::Transform align_transform(const kavro_core::looks::Transform& t,
                                                           std::uint8_t alignment, std::optional<Point> base, double W,
                                                           double H);

/// One layer of a group: how it is placed and the size of its picture (the visual's width and height; a picture
/// without a size is taken as the frame's).
struct GroupPart {
    kavro_core::looks::Transform transform;
    std::optional<Point> size;
};

/// The transforms that place a group laid out in a `from` frame (width, height) in a `to` frame as one: the group's
/// box keeps its place as fractions of the frame (kept inside the frame when it lay inside it) and is scaled as one
/// picture of its shape would be (its fit in the second frame against its fit in the first), and every part keeps its
/// place and share of the box, so that the parts keep their places relative to each other in any shape and a change
/// of shape and its way back give the group as it was. In the parts' order; rotations kept.
[[nodiscard]] std::vector<kavro_core::looks::Transform> group_into_frame(const std::vector<GroupPart>& parts,
                                                                         Point from, Point to);

}  // namespace kavro_render::placement

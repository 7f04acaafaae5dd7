#pragma once
// The geometry of a clip's mask while it is edited on the preview picture, with no state and no drawing: where the
// mask's handles sit, the outline of its shape, the mask values a drag gives, and how a point of the picture maps
// into the layer's own box. Layer-box points are in points of the picture at the layer's own size W × H, y down;
// the mask's centre is (W × (0.5 + x), H × (0.5 + y)) and its half sizes w × min(W, H) / 2 and h × min(W, H) / 2.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/looks/mask.h"

namespace kavro_editor::editor::mask_geometry {

using Point = std::pair<double, double>;
using kavro_core::looks::Mask;

/// Where the edited layer lies on the picture: its centre and drawn size (picture points), its turn in degrees,
/// its flips, and its own size (the W × H of the layer box).
struct LayerPlace {
    Point centre;
    Point size;
    double rotation = 0;
    bool flip_h = false;
    bool flip_v = false;
    Point layer_size;
    bool operator==(const LayerPlace&) const = default;
};

/// The handles of a shaped mask in the layer box; a line has no size handle.
struct MaskHandles {
    std::optional<Point> size;
    Point rotate;
    Point feather;
    bool operator==(const MaskHandles&) const = default;
};

/// What a gesture on the picture does. `mask_drag` treats every kind from `Feather` on as `Feather`.
enum class DragKind : std::uint8_t { Move, Size, Rotate, Feather, Brush, PenNew, PenMove };

/// How far (layer points) the turn handle sits beyond the mask's top edge.
inline constexpr double ROTATE_ARM = 28;
/// How far (layer points) the feather handle sits below the mask's bottom edge, before the feather's own offset.
inline constexpr double FEATHER_ARM = 14;

/// The half width and half height of the mask in a W × H box (a text mask: half its measured text box).
[[nodiscard]] Point half_size(const Mask& mask, double W, double H);
/// The point (u, v) of the mask's own axes in the layer box: the centre plus (u, v) turned by the mask's rotation.
[[nodiscard]] Point at(const Mask& mask, Point uv, double W, double H);
/// The mask's handles in the layer box.
[[nodiscard]] MaskHandles mask_handles(const Mask& mask, double W, double H);
/// The outline polylines of the mask's shape in the layer box (closed ones end on their first point); none for
/// brush and pen masks.
[[nodiscard]] std::vector<std::vector<Point>> mask_outline(const Mask& mask, double W, double H);
/// The mask values ("x", "y", "w", "h", "rotation" or "feather", each clamped) that a drag of kind `kind` from
/// `start` to `current` (layer box) gives the mask as it was at the press.
[[nodiscard]] std::vector<std::pair<std::string, double>> mask_drag(DragKind kind, const Mask& mask, bool shift,
                                                                    Point start, Point current, double W, double H);
/// A point of the picture (from its top-left corner) in the layer box.
[[nodiscard]] Point frame_to_layer(const LayerPlace& place, Point p, double W, double H);
/// A point of the layer box on the picture: the inverse of `frame_to_layer`.
[[nodiscard]] Point layer_to_frame(const LayerPlace& place, Point p, double W, double H);

}  // namespace kavro_editor::editor::mask_geometry

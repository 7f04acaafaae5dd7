#pragma once
// Shape layers kept editable as live vector shapes: a change of a shape layer's graphic as one undo step (the
// shape details panel), a shape picture made a live shape on its first change, and a path drawn with the pen tool
// on the player made into a new shape layer.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::shapes {

/// One change of a graphic's top-level key: a value sets it (a present key keeps its place), none removes it (the
/// last key takes its place).
using Change = std::pair<std::string, std::optional<kavro_core::json::Value>>;
using Changes = std::vector<Change>;

/// A number as a shape graphic stores it: whole values below 2^53 as integers, other finite values as floats,
/// anything else as null.
[[nodiscard]] kavro_core::json::Value num(double x);

/// The graphic with the changes applied in order; a graphic that is not an object comes back unchanged.
[[nodiscard]] kavro_core::json::Value patched(const kavro_core::json::Value& graphic, const Changes& changes);

/// `base` (an object; anything else counts as empty) with the keys of `over` laid on it, then `changes`.
[[nodiscard]] kavro_core::json::Object merged(const kavro_core::json::Value& base, const kavro_core::json::Object* over,
                                              const Changes& changes);

/// The changes that fill a shape with a linear gradient from `a` to `b` at `angle` degrees (and drop a pattern).
[[nodiscard]] Changes gradient(std::string_view a, std::string_view b, double angle);

/// The outline a stroke switched on starts with, and the shadow likewise.
[[nodiscard]] kavro_core::json::Object stroke_defaults();
[[nodiscard]] kavro_core::json::Object shadow_defaults();
/// The pattern a fill switched to a texture starts with: dots in `colour` (the shape's colour) on black, or on white
/// when `colour` is black, 24 pixels apart, unturned.
[[nodiscard]] kavro_core::json::Object texture_defaults(std::string_view colour);

/// A shape picture's live graphic and where its drawn shape lies in the picture, as fractions of it.
struct PictureShape {
    kavro_core::json::Value graphic;
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

/// The live graphic of a shape picture's graphic (kind "shape": square, rounded, circle, line or a unit shape)
/// `width_px` wide; none when its "shape" is no text or names no shape.
[[nodiscard]] std::optional<PictureShape> live_from_picture(const kavro_core::json::Object& picture, double width_px);

/// The layer as a live shape layer in a project of frame shape `frame`, and its live graphic: a live shape as it
/// is; a shape picture as the live shape standing where its drawn shape stood, at the same size. None for any
/// other layer. The project is not changed.
[[nodiscard]] std::optional<std::pair<kavro_core::overlays::Overlay, kavro_core::json::Value>> as_live(
    const kavro_core::overlays::Overlay& layer, std::string_view frame);

/// The live shape graphic of layer `id`; none when the layer is no live shape.
[[nodiscard]] std::optional<kavro_core::json::Value> shape_graphic(const Session& s, std::string_view id);

/// Changes the graphic of live shape layer `id` as one step "Changed {shape name}"; a repeat of the gesture
/// `merge_key` within 1.5 s folds into that step. A shape picture becomes a live shape in that step (even with no
/// change). False when the layer is neither, or a live shape would stay as it was.
bool change_shape(Session& s, std::string_view id, const Changes& changes,
                  std::optional<std::string_view> merge_key = std::nullopt);

/// A point of a drawn path as fractions of the frame.
struct Point2 {
    double x = 0;
    double y = 0;
};

/// Adds the path drawn through `points` (fractions of the frame; at least 2, or 3 when `closed`) as a new shape
/// layer standing where it was drawn, in `colour`, filled when closed unless `outline`. The new layer's id; none
/// when there are too few points or the placement was refused (said).
std::optional<std::string> add_drawn_shape(Session& s, const std::vector<Point2>& points, bool closed,
                                           std::string_view colour, bool outline);

}  // namespace kavro_editor::editor::shapes

// Shape outlines and their painting: the built-in unit outlines (triangle, arrow, heart, star) in a 100 × 100
// design box, any shape fitted to its box as path commands, and a shape painted with everything its style allows
// (fill or pattern, fill opacity, drop shadow, dashed strokes and end caps on open paths).
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/model/shape.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_text::shapes {

struct Move {
    double x = 0, y = 0;
    bool operator==(const Move&) const = default;
};
struct Line {
    double x = 0, y = 0;
    bool operator==(const Line&) const = default;
};
struct Cubic {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
    bool operator==(const Cubic&) const = default;
};
struct Close {
    bool operator==(const Close&) const = default;
};
/// One path command.
using Cmd = std::variant<Move, Line, Cubic, Close>;

/// (min x, min y, max x, max y).
using Bounds = std::array<double, 4>;

/// The unit outline of "triangle", "arrow", "heart" or "star"; none for any other name.
[[nodiscard]] std::optional<std::vector<Cmd>> unit(std::string_view name);
/// Bounds over every point, control points included; (+∞, +∞, −∞, −∞) for no points.
[[nodiscard]] Bounds bounds_of(const std::vector<Cmd>& cmds);
/// The commands stretched so that their bounds fill (0, 0)–(w, h).
[[nodiscard]] std::vector<Cmd> fitted(const std::vector<Cmd>& cmds, double w, double h);
/// The shape's outline commands in its box (0, 0)–(w, h).
[[nodiscard]] std::vector<Cmd> shape_commands(const model::GlyphworksShapeGraphic& s, double w, double h);
/// Replaces the canvas's current path with the shape's outline.
void outline(canvas::Canvas& c, const model::GlyphworksShapeGraphic& s, double w, double h);
/// The dash pattern of a stroke style at a width: "dashed", "dotted" or solid (empty).
[[nodiscard]] std::vector<float> stroke_dash(const std::optional<std::string>& style, double width);
/// "rgba(r, g, b, a)" of a "#rgb", "#rrggbb" or "#rrggbbaa" colour with `a` (times its own alpha); others unchanged.
[[nodiscard]] std::string with_alpha3(std::string_view color, double alpha);
/// Paints the shape with its whole style; `fill` is the caller's fill (none: unfilled), `s` the drawing scale.
/// The canvas state is unchanged afterwards.
void paint_shape_styled(canvas::Canvas& c, const model::GlyphworksShapeGraphic& shape,
                        const std::optional<canvas::Style>& fill, double w, double h, double s);

}  // namespace kavro_text::shapes

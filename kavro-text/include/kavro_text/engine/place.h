// What every glyph pass of the text painter shares: the motion effects of a piece, the transform of a motion,
// the reveal clip, the bend of a piece, drawing one piece, putting its glyphs on the canvas, the face fills, the
// outline rings and the margin a look needs around its text.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/warp.h"
#include "kavro_text/layout.h"
#include "kavro_text/model.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_text::engine::place {

using canvas::Affine;
using compose::Application;
using compose::PiecePlan;

using warp::Warp;
using warp::Warps;

/// The motion effects of one piece, summed over its applications.
struct PieceFx {
    double blur = 0, hue = 0, brightness = 1, glow = 1, opacity = 1, shine = -1, shift = 0, tracking = 0, scale = 1;
};

/// What the glyph passes read besides the piece.
struct GlyphContext {
    const layout::Layout* layout = nullptr;
    const model::TextLook* look = nullptr;
    double pixel_scale = 1;
    double size = 0;
    double margin = 0;          ///< 0.6 × size
    double letter_spacing = 0;  ///< pixels
    const Warps* warps = nullptr;
    bool underline = false;
};

/// How a pass draws each glyph.
enum class GlyphMode { Fill = 0, Stroke = 1, StrokeThenFill = 2 };

/// One pass over a piece: opacity factor, extra blur (px), offset, colour and glyph mode.
struct Pass {
    double factor = 1;
    double blur = 0;
    double dx = 0, dy = 0;
    std::optional<canvas::Style> fill;
    std::optional<canvas::Style> stroke;
    GlyphMode mode = GlyphMode::Fill;
    double width = 0;
};

/// `a` after `b`: maps p to a(b(p)).
[[nodiscard]] Affine multiply(const Affine& a, const Affine& b);
[[nodiscard]] std::optional<Affine> app_affine(const Application& app, double size);
/// Clips and transforms the canvas for one application; false when the piece is not to be drawn.
bool apply_app(canvas::Canvas& c, const Application& app, double size, double margin);
[[nodiscard]] PieceFx piece_fx(const PiecePlan& plan);
[[nodiscard]] std::optional<Affine> piece_affine(const GlyphContext& ctx, const PiecePlan& plan, const PieceFx& fx);
/// Ring line widths in pixels, in list order, widths stacking outwards (a glow-in ring keeps its own).
[[nodiscard]] std::vector<std::pair<model::StrokeLayer, double>> stroke_rings(const std::vector<model::StrokeLayer>& s,
                                                                              double size);
/// The margin in pixels a look can paint beyond a glyph's box.
[[nodiscard]] double text_reach(const model::TextLook& look, double size);
void glyph(canvas::Canvas& c, const GlyphContext& ctx, std::size_t piece, std::optional<char32_t> ch, GlyphMode mode,
           double stroke_width);
/// Runs one pass for one piece.
void draw_piece(canvas::Canvas& c, const GlyphContext& ctx, const PiecePlan& plan, const PieceFx& fx, const Pass& pass);
void draw_fills(canvas::Canvas& c, const GlyphContext& ctx, const std::vector<PiecePlan>& plans,
                const std::vector<PieceFx>& fx);
/// Multiplies the canvas alpha by `v`, kept when the product is not finite.
void multiply_alpha(canvas::Canvas& c, double v);

}  // namespace kavro_text::engine::place

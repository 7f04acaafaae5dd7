/*
 * Paints one planned shape. It applies the base transform and the plan's poses, prepares the fill
 * and opacity, then draws simple ellipses, rects and lines itself and passes the rest to
 * shapes::paint_shape_styled.
 */
#include "kavro_text/engine/paint.h"
#include "kavro_text/engine/paints.h"
#include "kavro_text/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::paint {

namespace {

// Shapes that draw themselves without the styled painter: a plain fill and a plain outline.
bool plain(const model::GlyphworksShapeGraphic& s) {
    // A line passes this test too and is drawn below as a rounded box.
    if (s.shape != "ellipse" && s.shape != "rect" && s.shape != "line") return false;
    if (s.shadow || s.fill_opacity || s.texture) return false;
    if (!s.stroke) return true;
    return !s.stroke->opacity && !s.stroke->style && !s.stroke->start && !s.stroke->end;
}

}  // namespace

void paint_planned_shape(canvas::Canvas& c, const model::GlyphworksShapeGraphic& shape, const compose::ShapePlan& plan,
                         const canvas::Affine& base, double ref_width, double ref_height) {
    if (!plan.clock.live || plan.opacity <= 0.001) return;
    c.save();
    c.state.transform = base;
    // Poses move a shape in tenths of the shorter reference side: for 1920 by 1080 the unit is
    // 108, so a pose x of 0.5 moves it by 54.
    const double u = 0.1 * std::min(ref_width, ref_height);
    for (const auto& a : plan.applications) {
        // A hidden or collapsed shape ends the drawing, but the saved state must still be
        // restored.
        if (!place::apply_app(c, a, u, 2)) {
            c.restore();
            return;
        }
    }
    place::multiply_alpha(c, plan.opacity * shape.opacity);
    const double w = plan.box.w, h = plan.box.h;
    double shift = 0;
    for (const auto& a : plan.applications) shift += a.pose.gradient_shift;
    const auto fill = paints::make_paint(shape.paint, {plan.box.x, plan.box.y, w, h}, shift);
    if (plain(shape)) {
        c.begin_path();
        if (shape.shape == "ellipse") {
            c.ellipse(w / 2, h / 2, w / 2, h / 2, 0, 0, 2 * std::numbers::pi, false);
        } else {
            const double r = std::min({shape.radius, w / 2, h / 2});
            c.round_rect4(0, 0, w, h, {r, r, r, r});
        }
        if (fill) {
            c.set_fill(*fill);
            c.fill();
        }
        if (shape.stroke && shape.stroke->width > 0) {
            c.set_stroke_color(shape.stroke->color);
            if (std::isfinite(shape.stroke->width)) c.set_line_width(shape.stroke->width);
            c.stroke();
        }
    } else {
        // Read after the poses, so the scale handed on includes them: a = 3 and b = 4 give 5.
        const auto& m = c.state.transform;
        shapes::paint_shape_styled(c, shape, fill, w, h, std::hypot(m.a, m.b));
    }
    c.restore();
}

}  // namespace kavro_text::engine::paint

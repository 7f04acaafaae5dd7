/*
 * Draws one planned text onto a target canvas. paint_planned_text works on a separate layer of the
 * target's size and paints back to front: bubble, background, extrusion, shadows, glows, outlines,
 * faces, caret. The piece passes share one Ctx and hand each glyph to place::draw_piece, with a
 * Pass saying which colour, width, blur and offset to use. Faces that need texture, bevel, shine
 * or an inner glow take a detour through a second layer. composite comes last and lays the
 * finished layer on the target with the look's opacity, colour split and glitch slices.
 */
#include "kavro_text/engine/paint.h"

#include "kavro_text/bubbles.h"
#include "kavro_text/engine/paints.h"
#include "kavro_text/engine/textures.h"
#include "kavro_text/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kavro_text::engine::paint {

using canvas::Canvas;
using place::GlyphMode;
using place::multiply_alpha;
using place::Pass;
using place::PieceFx;

namespace {

// Bundles what the passes of one paint call share. It holds references, so the input and the plan
// must outlive it. fx runs parallel to plan.pieces and must be filled before any pass indexes it.
// s is the font size; most look lengths are percentages of it, hence the many "* s / 100".
// pixel_scale is multiplied in where a length is used in canvas pixels, as for blurs, bevel
// offsets and slice shifts.
struct Ctx {
    const TextPaintInput& in;
    const compose::TextPlan& plan;
    place::GlyphContext glyph;
    std::vector<PieceFx> fx;
    double s = 0;
    double pixel_scale = 1;
};

// Text that does not parse gives nullopt, and the callers then leave the canvas style as it was
// instead of failing.
std::optional<canvas::Style> colour(const std::string& text) {
    const auto c = canvas::color::parse_color(text);
    if (!c) return std::nullopt;
    return canvas::Solid{*c};
}

// Poses are scaled by the font size, and clips get a margin of 0.6 of it. On false, earlier
// applications may already have changed the transform and clip, so callers must wrap this in save
// and restore.
bool apply_whole(Canvas& c, const Ctx& ctx) {
    for (const auto& a : ctx.plan.whole) {
        if (!place::apply_app(c, a, ctx.s, 0.6 * ctx.s)) return false;
    }
    return true;
}

// Draws one layer of the look for the whole text. Passes are stacked by calling this repeatedly,
// so all pieces of a lower layer lie below every piece of the next.
void each_piece(Canvas& c, const Ctx& ctx, const Pass& pass) {
    for (std::size_t i = 0; i < ctx.plan.pieces.size(); ++i)
        place::draw_piece(c, ctx.glyph, ctx.plan.pieces[i], ctx.fx[i], pass);
}

void round_rect(Canvas& c, const layout::Rect& r, double radius) {
    // The radius is held between zero and half the shorter side, so opposite corners cannot
    // overlap: a radius of 20 on a 100 by 24 box becomes 12.
    const double k = std::max(0.0, std::min({radius, r.w / 2, r.h / 2}));
    c.round_rect4(r.x, r.y, r.w, r.h, {k, k, k, k});
}

void paint_bubble_pass(Canvas& c, const Ctx& ctx) {
    c.save();
    if (apply_whole(c, ctx)) {
        multiply_alpha(c, ctx.plan.opacity);
        bubbles::paint_bubble(c, *ctx.in.bubble, ctx.in.layout->bounds, ctx.s);
    }
    c.restore();
}

// Alpha multiplies up as the steps go on, so their order matters. The shadow has its own save and
// gets the plan's opacity times its own; bg.opacity comes in after it and then holds for both the
// fill and the stroke, which multiplies its own opacity on top.
void paint_background(Canvas& c, const Ctx& ctx) {
    const auto& bg = *ctx.in.look->background;
    const auto& layout = *ctx.in.layout;
    const double s = ctx.s;
    const std::vector<layout::Rect> rects = background_rects(bg, layout);
    if (rects.empty()) return;
    c.save();
    if (!apply_whole(c, ctx)) {
        c.restore();
        return;
    }
    multiply_alpha(c, ctx.plan.opacity);
    const double radius = bg.radius * s / 100;
    if (bg.shadow) {
        c.save();
        multiply_alpha(c, bg.shadow->opacity.value_or(1));
        if (auto st = colour(bg.shadow->color)) c.set_fill(*st);
        const double blur = ctx.pixel_scale * bg.shadow->blur * s / 100;
        // A blur of 0.2 pixels or less is dropped, and larger ones are rounded to two decimals.
        if (blur > 0.2) c.state.filters = {canvas::filter::Blur{static_cast<float>(std::round(blur * 100) / 100)}};
        c.begin_path();
        for (const auto& r : rects)
            round_rect(c, {r.x + bg.shadow->x * s / 100, r.y + bg.shadow->y * s / 100, r.w, r.h}, radius);
        c.fill();
        c.restore();
    }
    // The paint is measured against the union of all rects, so a gradient runs once across the
    // whole text instead of starting again on each line.
    double x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
    for (const auto& r : rects) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    }
    multiply_alpha(c, bg.opacity);
    if (auto st = paints::make_paint(bg.paint, {x0, y0, x1 - x0, y1 - y0}, 0)) {
        c.set_fill(*st);
        c.begin_path();
        for (const auto& r : rects) round_rect(c, r, radius);
        c.fill();
    }
    if (bg.stroke && bg.stroke->width > 0) {
        if (auto st = colour(bg.stroke->color)) c.state.stroke_style = *st;
        multiply_alpha(c, bg.stroke->opacity.value_or(1));
        // The line is centred on the edge, so the width is doubled to show the asked width
        // outside: width 4 at font size 50 gives a line of 4, with 2 on either side. The stroke
        // follows the fill, so its inner half covers the fill's rim.
        const double w = bg.stroke->width * s / 100 * 2;
        if (w > 0 && std::isfinite(w)) c.set_line_width(w);
        c.begin_path();
        for (const auto& r : rects) round_rect(c, r, radius);
        c.stroke();
    }
    c.restore();
}

// Makes the pass for a silhouette in one colour, used below the faces. outer is the full line
// width of the outermost ring; stroking with it before filling lets shadows, glows and extrusion
// include the outline. With no ring the glyph is filled alone.
Pass under_pass(double outer, const std::string& color) {
    Pass p;
    p.fill = colour(color);
    p.stroke = p.fill;
    p.mode = outer > 0 ? GlyphMode::StrokeThenFill : GlyphMode::Fill;
    p.width = outer;
    return p;
}

// Builds depth from stacked copies, drawn from the farthest (u = 1) to the nearest so that nearer
// ones cover farther ones. The colour runs from e.color near the face to far at full depth. There
// is no copy at u = 0, where the face itself goes.
void paint_extrude(Canvas& c, const Ctx& ctx, double outer, Quick quick) {
    const auto& e = *ctx.in.look->extrude;
    const double d = e.depth * ctx.s / 100;
    const double theta = e.angle * std::numbers::pi / 180;
    const int cap = quick == Quick::Yes ? 18 : 64;
    // Aims at one copy per pixel of depth, with at least 2 and at most cap: a depth of 30 pixels
    // takes 30 copies, or 18 in quick mode.
    const int n = std::min(cap, std::max(2, static_cast<int>(std::ceil(ctx.pixel_scale * d))));
    const std::string far = e.end_color.value_or(e.color);
    for (int k = n; k >= 1; --k) {
        const double u = static_cast<double>(k) / n;
        double factor = 1;
        if (e.fade.value_or(false)) {
            // Fading falls from near 1 at the face to 0 at full depth, so the farthest copy is
            // skipped. Halfway, u = 0.5 gives 0.025 + 0.406 * 0.95, about 0.41.
            factor = (1 - u) * 0.05 + std::pow(1 - u, 1.3) * 0.95;
            if (factor <= 0.001) continue;
        }
        Pass p = under_pass(outer, paints::mix(e.color, far, u));
        p.factor = factor;
        p.dx = d * std::cos(theta) * u;
        p.dy = d * std::sin(theta) * u;
        each_piece(c, ctx, p);
    }
}

// Expects the rings widest first, so that each narrower ring is painted over the middle of the
// wider one and both stay visible. GlowIn layers are left to paint_inner_glow, because they belong
// on top of the faces.
void paint_outlines(Canvas& c, const Ctx& ctx, const std::vector<std::pair<model::StrokeLayer, double>>& rings) {
    for (const auto& [layer, w] : rings) {
        if (layer.style == model::StrokeStyle::GlowIn) continue;
        const double opacity = layer.opacity.value_or(1);
        if (opacity <= 0.001) continue;
        Pass p;
        p.factor = opacity;
        p.stroke = colour(layer.color);
        p.mode = GlyphMode::Stroke;
        p.width = w;
        const bool glow_out = layer.style == model::StrokeStyle::GlowOut;
        p.blur = glow_out ? w / 2 : 0;
        std::vector<float> dash;
        // Dash and gap grow with the line width but have a floor tied to the font size, so thin
        // outlines still show separate dashes.
        if (layer.style == model::StrokeStyle::Dashed)
            dash = {static_cast<float>(std::max(w * 1.2, ctx.s * 0.08)),
                    static_cast<float>(std::max(w * 0.8, ctx.s * 0.06))};
        // A nearly zero dash with round caps comes out as a dot as wide as the line. The gap of
        // 1.6 widths then leaves 0.6 of a width between dots. The length is 0.001 and not 0
        // because the check below demands positive values.
        if (layer.style == model::StrokeStyle::Dotted)
            dash = {0.001f, static_cast<float>(std::max(w * 1.6, ctx.s * 0.05))};
        const bool dash_ok =
            !dash.empty() && std::all_of(dash.begin(), dash.end(), [](float v) { return std::isfinite(v) && v > 0; });
        c.save();
        if (dash_ok) {
            c.set_line_dash(dash);
            if (layer.style == model::StrokeStyle::Dotted) c.state.line_cap = canvas::LineCap::Round;
        }
        // An outer glow is painted twice, since blurring thins the stroke's colour.
        for (int k = 0; k < (glow_out ? 2 : 1); ++k) each_piece(c, ctx, p);
        c.restore();
    }
}

// Takes the caret's colour from the fill: the solid colour, or the first gradient stop. With no
// fill it uses the first stroke's colour, and white is the last resort. The caret is drawn under
// the base transform alone, so poses applied to the pieces do not move it.
void paint_cursor(Canvas& c, const Ctx& ctx) {
    const auto& caret = *ctx.plan.caret;
    const auto& look = *ctx.in.look;
    std::string color = "#ffffff";
    if (const auto* solid = std::get_if<model::PaintSolid>(&look.fill)) {
        color = solid->color;
    } else if (const auto* lin = std::get_if<model::PaintLinear>(&look.fill); lin && !lin->stops.empty()) {
        color = lin->stops.front().color;
    } else if (const auto* rad = std::get_if<model::PaintRadial>(&look.fill); rad && !rad->stops.empty()) {
        color = rad->stops.front().color;
    } else if (std::holds_alternative<model::PaintNone>(look.fill) && !look.strokes.empty()) {
        color = look.strokes.front().color;
    }
    c.save();
    multiply_alpha(c, caret.alpha);
    if (auto st = colour(color)) c.set_fill(*st);
    // At font size 100 the bar is 6 wide and starts 3 left of caret.x. The width never drops below
    // 2, so the caret stays visible in small text.
    c.fill_rect(caret.x - ctx.s * 0.03, caret.y, std::max(ctx.s * 0.06, 2.0), caret.height);
    c.restore();
}

double noise(double v) { return layout::unit_hash(v); }

// Draws the layer with some horizontal bands moved sideways. It first draws everything outside the
// bands in place, then each band again at its own offset. Positions are in target pixels, so the
// caller must have reset the target's transform, as composite does.
void draw_slices(Canvas& target, const canvas::Pixmap& layer, const Ctx& ctx, const canvas::Affine& base, double g,
                 double t) {
    const auto* glitch = ctx.in.look->glitch ? &*ctx.in.look->glitch : nullptr;
    const int count = glitch ? static_cast<int>(glitch->slices) : 5;
    const double shift = ctx.pixel_scale * (glitch ? glitch->offset : 8) * ctx.s / 100;
    const auto& b = ctx.in.layout->bounds;
    double top = 1e300, bottom = -1e300;
    // Base may rotate or skew the text, so all four corners of the bounds are mapped to find the
    // rows it covers on the target.
    for (const auto& [x, y] : {std::pair{b.x, b.y}, {b.x + b.w, b.y}, {b.x, b.y + b.h}, {b.x + b.w, b.y + b.h}}) {
        const double py = base.b * x + base.d * y + base.f;
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    const double span = bottom - top;
    // The seed steps 14 times per unit of t, so the bands jump instead of sliding: at t = 0.5, k
    // is 7, bseed 917 and cseed 49. Without a glitch in the plan k stays 0 and time has no
    // influence on the pattern.
    const double k = ctx.plan.glitch > 0 ? std::floor(t * 14) : 0;
    const double bseed = 131 * k, cseed = 7 * k;
    struct Slice {
        double y, h, dx;
    };
    std::vector<Slice> slices;
    for (int i = 0; i < count; ++i) {
        const double base_v = bseed + 17 * i;
        // Drops the bands whose noise falls below 0.35, so the number drawn varies and may be less
        // than count.
        if (noise(base_v + 3) < 0.35) continue;
        // For noise values from 0 to 1, a band takes 4 to 18 percent of the span, and at least 2
        // pixels. With a span of 200 and a value of 0.5 it is 22 high. The offset formula maps
        // 0..1 to -1..1, so bands move either way.
        slices.push_back({top + span * noise(base_v + 1), std::max(span * (noise(base_v + 2) * 0.14 + 0.04), 2.0),
                          g * shift * (noise(cseed + 29 * i) * 2 - 1)});
    }
    const double w = target.width(), h = target.height();
    target.save();
    target.begin_path();
    target.rect(0, 0, w, h);
    for (const auto& s : slices) target.rect(0, s.y, w, s.h);
    // With even-odd, a point inside the full rect and one band is counted twice and falls outside
    // the clip. That leaves a gap where the moved band was taken from.
    target.clip_rule(canvas::FillRule::EvenOdd);
    target.draw_pixmap(layer, 0, 0);
    target.restore();
    for (const auto& s : slices) {
        // Source rows are snapped to whole pixels, kept from starting above the canvas and made at
        // least one row high.
        const double y0 = std::max(std::floor(s.y), 0.0);
        const double h0 = std::max(std::min(h - y0, std::ceil(s.h)), 1.0);
        target.draw_pixmap_part(layer, 0, y0, w, h0, s.dx, y0, w, h0);
    }
}

// Lays the finished text layer on the target. q is the distance between the colour ghosts and g
// the strength of the slices. Once neither is noticeable the layer is drawn directly; otherwise
// layer_canvas is consumed and turned into a pixmap that can be drawn several times.
void composite(Canvas& target, Canvas&& layer_canvas, const Ctx& ctx, const canvas::Affine& base, double t) {
    const auto* glitch = ctx.in.look->glitch ? &*ctx.in.look->glitch : nullptr;
    // rgb is a fraction of the font size and split a percentage of it: at size 50, rgb 0.02 adds 1
    // and split 4 adds 2, so q is 3 at pixel_scale 1.
    const double q = ctx.pixel_scale * (ctx.s * std::fabs(ctx.plan.rgb) + (glitch ? glitch->split * ctx.s / 100 : 0));
    const double g = std::max(ctx.plan.glitch, glitch ? 1.0 : 0.0);
    target.save();
    // The layer was already drawn under base, so the transform is reset here to keep base from
    // being applied twice.
    target.state.transform = canvas::Affine{};
    // The look's opacity is applied to the finished layer and not to each pass, so a half
    // transparent text does not show its shadow or outline through its own faces.
    multiply_alpha(target, std::clamp(ctx.in.look->opacity, 0.0, 1.0));
    if (q <= 0.3 && g <= 0.01) {
        // The plain case: the text layer laid on the target once, straight from its pixels.
        target.draw_canvas(layer_canvas, 0, 0);
        target.restore();
        return;
    }
    const canvas::Pixmap layer = std::move(layer_canvas).into_pixmap();
    if (q > 0.3) {
        const std::string a = glitch ? glitch->color_a : "#ff2a6d", b = glitch ? glitch->color_b : "#05d9e8";
        // Each ghost is the layer's shape filled with one colour: SourceIn keeps the layer's alpha
        // and replaces its colours. They are drawn before the real text, one to each side, so
        // mainly their edges stick out. If a canvas cannot be made, that ghost is left out.
        for (const auto& [color, dx] : {std::pair{a, -q}, {b, q}}) {
            auto tint = Canvas::create(target.width(), target.height(), target.book_ptr());
            if (!tint) continue;
            tint->draw_pixmap(layer, 0, 0);
            tint->state.composite = canvas::Composite::SourceIn;
            if (auto st = colour(color)) tint->set_fill(*st);
            tint->fill_rect(0, 0, target.width(), target.height());
            const canvas::Pixmap tinted = std::move(*tint).into_pixmap();
            target.save();
            multiply_alpha(target, 0.8);
            target.draw_pixmap(tinted, dx, 0);
            target.restore();
        }
    }
    if (g > 0.01)
        draw_slices(target, layer, ctx, base, g, t);
    else
        target.draw_pixmap(layer, 0, 0);
    target.restore();
}

using Rings = std::vector<std::pair<model::StrokeLayer, double>>;

constexpr const char* BUILT_IN_SHINE = "#ffffff";

// Returns a negative value when no piece asks for shine, because 0 is a real position at the start
// of the sweep.
double max_shine(const Ctx& ctx) {
    double p = -1;
    for (const auto& f : ctx.fx) p = std::max(p, f.shine);
    return p;
}

// Decides whether the faces need the second canvas. The effects tested here paint with respect to
// what the canvas already holds, so on the shared layer they would also hit shadows and outlines.
// Other text avoids the cost of a full-size canvas. A new effect confined to the faces must be
// added to this test.
bool needs_fill_layer(const Ctx& ctx, const Rings& rings) {
    const auto& look = *ctx.in.look;
    if (look.shine || look.bevel || look.texture || max_shine(ctx) >= 0) return true;
    return std::any_of(rings.begin(), rings.end(),
                       [](const auto& r) { return r.first.style == model::StrokeStyle::GlowIn; });
}

// Values outside 0 to 1, and NaN, which fails both comparisons, leave the current alpha as it is.
void set_alpha_if_unit(Canvas& c, double v) {
    if (v >= 0 && v <= 1) c.state.alpha = static_cast<float>(v);
}

// Fills the entire layer with a repeating tile but lets it show on the faces alone. The fill is
// done in pixels with an identity transform, while the pattern carries base itself, so the tile
// moves and turns with the text.
void paint_texture(Canvas& layer, const Ctx& ctx, const canvas::Affine& base) {
    const auto& tex = *ctx.in.look->texture;
    const auto tile = textures::texture_tile(tex.id, layer.book_ptr());
    if (!tile) return;
    // One tile spans the font size times the optional scale: at size 60 and scale 0.5 it covers 30
    // units.
    const double k = (tex.scale ? ctx.s * *tex.scale : ctx.s) / textures::TILE;
    const canvas::Pattern pattern{place::multiply(base, canvas::Affine{k, 0, 0, k, 0, 0}), tile};
    const double w = layer.width(), h = layer.height();
    // These two modes cannot add anything outside existing pixels, so they need no mask. Any other
    // mode may paint the whole canvas and takes the longer way below.
    if (tex.blend == "source-atop" || tex.blend == "destination-out") {
        layer.save();
        layer.state.transform = {};
        layer.set_composite(tex.blend);
        set_alpha_if_unit(layer, tex.opacity);
        layer.set_fill(pattern);
        layer.fill_rect(0, 0, w, h);
        layer.restore();
        return;
    }
    // The copy has to be made before the fill, since it serves as the mask that cuts the texture
    // back to the faces.
    const canvas::Pixmap faces = layer.pixmap();
    layer.save();
    layer.state.transform = {};
    layer.set_composite(tex.blend);
    set_alpha_if_unit(layer, tex.opacity);
    layer.set_fill(pattern);
    layer.fill_rect(0, 0, w, h);
    // Back to full alpha for the mask; with the texture's opacity still set, DestinationIn would
    // fade the faces too.
    layer.state.alpha = 1;
    layer.state.composite = canvas::Composite::DestinationIn;
    layer.draw_pixmap(faces, 0, 0);
    layer.restore();
}

// One rim of the faces: what is left of the faces after taking away a copy moved by (dx, dy), in `color`.
void bevel_edge(Canvas& layer, double dx, double dy, const std::string& color, const std::optional<double>& opacity) {
    auto edge = Canvas::create(layer.width(), layer.height(), layer.book_ptr());
    if (!edge) return;
    const canvas::Pixmap faces = layer.pixmap();
    edge->draw_pixmap(faces, 0, 0);
    edge->state.composite = canvas::Composite::DestinationOut;
    edge->draw_pixmap(faces, dx, dy);
    edge->state.composite = canvas::Composite::SourceIn;
    edge->set_fill_color(color);
    edge->fill_rect(0, 0, layer.width(), layer.height());
    const canvas::Pixmap rim = std::move(*edge).into_pixmap();
    layer.save();
    layer.state.transform = {};
    set_alpha_if_unit(layer, opacity.value_or(1));
    // SourceAtop leaves the layer's alpha unchanged, so a second call cuts its rim from the same
    // silhouette as the first.
    layer.state.composite = canvas::Composite::SourceAtop;
    layer.draw_pixmap(rim, 0, 0);
    layer.restore();
}

// Draws a tilted band of light across the faces. A position from the pieces' poses wins over the
// one in the look; if neither gives one of 0 or more, nothing is drawn. Pieces can also ask for
// shine when the look has none, and then the built-in values are used.
void paint_shine(Canvas& layer, const Ctx& ctx, const canvas::Affine& base) {
    const auto& look = *ctx.in.look;
    double p = max_shine(ctx);
    model::Shine shine{BUILT_IN_SHINE, 0.22, 20, 0.65, 0.5};
    if (look.shine) {
        shine = *look.shine;
        if (p < 0) p = shine.position;
    }
    if (p < 0) return;
    const auto& b = ctx.in.layout->bounds;
    const double band = std::max(b.w * shine.width, 4.0);
    // The centre starts one band width before the text and ends one past it, so the sweep begins
    // and ends off the text. For bounds from 0 to 400 and a width of 0.22 the band is 88, and cx
    // goes from -88 through 200 to 488.
    const double cx = b.x - band + p * (b.w + 2 * band);
    layer.save();
    layer.state.transform = base;
    layer.translate(cx, b.y + b.h / 2);
    layer.rotate(shine.angle * std::numbers::pi / 180);
    layer.state.composite = canvas::Composite::SourceAtop;
    canvas::Linear g{static_cast<float>(-band / 2), 0, static_cast<float>(band / 2), 0, {}};
    // The band fades in from transparent, peaks in the middle and fades out again. A colour that
    // does not parse gives a transparent stop.
    for (const auto& [at, a] : {std::pair{0.0f, 0.0}, {0.5f, shine.opacity}, {1.0f, 0.0}}) {
        const auto col = canvas::color::parse_color(paints::with_alpha(shine.color, a));
        g.stops.emplace_back(at, col.value_or(canvas::Rgba{0, 0, 0, 0}));
    }
    layer.set_fill(g);
    // The band reaches two text heights each way from its centre, so it still crosses the full
    // height when tilted.
    layer.fill_rect(-band / 2, -2 * b.h, band, 4 * b.h);
    layer.restore();
}

// Strokes each glyph's edge with a blurred line after the faces are in place. SourceAtop drops the
// half that falls outside them, which leaves the glow on the inside.
void paint_inner_glow(Canvas& layer, const Ctx& ctx, const Rings& rings) {
    for (const auto& [spec, w] : rings) {
        if (spec.style != model::StrokeStyle::GlowIn) continue;
        const double opacity = spec.opacity.value_or(1);
        if (opacity <= 0.001) continue;
        Pass p;
        p.factor = opacity;
        p.blur = w * 0.5;
        p.stroke = colour(spec.color);
        p.mode = GlyphMode::Stroke;
        p.width = w;
        layer.save();
        layer.state.composite = canvas::Composite::SourceAtop;
        each_piece(layer, ctx, p);
        layer.restore();
    }
}

// The faces drawn on a layer of their own, so that texture, bevel, shine and inner glow stay inside them.
void paint_fill_layer(Canvas& c, const Ctx& ctx, const Rings& rings, const canvas::Affine& base) {
    auto made = Canvas::create(c.width(), c.height(), c.book_ptr());
    if (!made) return;
    Canvas& layer = *made;
    layer.state.transform = base;
    place::draw_fills(layer, ctx.glyph, ctx.plan.pieces, ctx.fx);
    const auto& look = *ctx.in.look;
    // The order is visible in the result. Texture comes first because some modes cut holes: the
    // bevel then follows those holes, and shine and glow do not fill them.
    if (look.texture) paint_texture(layer, ctx, base);
    if (look.bevel) {
        const double o = std::max(ctx.pixel_scale * look.bevel->size * ctx.s / 100, 1.0);
        // Moving the removed copy down and right leaves a rim at the top left for the highlight;
        // the opposite move leaves one at the bottom right for the shadow.
        bevel_edge(layer, o, o, look.bevel->highlight, look.bevel->opacity);
        bevel_edge(layer, -o, -o, look.bevel->shadow, look.bevel->opacity);
    }
    paint_shine(layer, ctx, base);
    paint_inner_glow(layer, ctx, rings);
    c.save();
    c.state.transform = {};
    c.draw_canvas(layer, 0, 0);
    c.restore();
}

}  // namespace

// Gives one padded rect per line, or a single one around the whole text. Padding is a percentage
// of the font size: pad_x 20 at size 50 adds 10 on each side, so the rect grows by 20. The result
// is empty if lines are asked for and the layout has none.
std::vector<layout::Rect> background_rects(const model::TextBackground& bg, const layout::Layout& layout) {
    std::vector<layout::Rect> rects;
    if (bg.lines) {
        for (const auto& l : layout.lines) rects.push_back(l.rect);
    } else {
        rects.push_back(layout.bounds);
    }
    const double s = layout.font_size;
    const double px = bg.pad_x * s / 100, py = bg.pad_y * s / 100;
    for (auto& r : rects) r = {r.x - px, r.y - py, r.w + 2 * px, r.h + 2 * py};
    return rects;
}

void paint_planned_text(Canvas& target, const TextPaintInput& input, const compose::TextPlan& plan,
                        const canvas::Affine& base, Quick quick, double t, double pixel_scale) {
    // Without a layout, a look, a live clock or any pieces, the target is left untouched.
    if (input.layout == nullptr || input.look == nullptr || !plan.clock.live || input.layout->pieces.empty()) return;
    auto text_layer = Canvas::create(target.width(), target.height(), target.book_ptr());
    if (!text_layer) return;
    Canvas& c = *text_layer;
    c.state.transform = base;
    const double s = input.layout->font_size;
    Ctx ctx{input, plan, {}, {}, s, pixel_scale};
    ctx.glyph = {input.layout, input.look,     pixel_scale, s, 0.6 * s, input.letter_spacing * s,
                 &input.warps, input.underline};
    for (const auto& p : plan.pieces) ctx.fx.push_back(place::piece_fx(p));

    if (input.bubble && plan.opacity > 0.001) paint_bubble_pass(c, ctx);
    if (input.look->background && plan.opacity > 0.001) paint_background(c, ctx);
    auto rings = place::stroke_rings(input.look->strokes, s);
    // stroke_rings returns the innermost ring first; paint_outlines needs the widest at the front.
    std::reverse(rings.begin(), rings.end());
    // Finds the outermost ring for the silhouettes. GlowIn is skipped because its width counts
    // inward and says nothing about how far the outline extends.
    double outer = 0;
    for (const auto& [layer_spec, w] : rings) {
        if (layer_spec.style == model::StrokeStyle::GlowIn) continue;
        outer = w;
        break;
    }
    if (input.look->extrude && input.look->extrude->depth > 0) paint_extrude(c, ctx, outer, quick);
    for (const auto& sh : input.look->shadows) {
        const double opacity = sh.opacity.value_or(1);
        if (opacity <= 0.001) continue;
        Pass p = under_pass(outer, sh.color);
        p.factor = opacity;
        p.blur = sh.blur * s / 100 * 0.5;
        p.dx = sh.x * s / 100;
        p.dy = sh.y * s / 100;
        each_piece(c, ctx, p);
    }
    for (const auto& gl : input.look->glows) {
        // Strength is rounded to whole repeats between 1 and 4: 2.5 gives 3, 0.2 gives 1 and 9
        // gives 4.
        const int repeat = gl.strength ? std::clamp(static_cast<int>(std::floor(*gl.strength + 0.5)), 1, 4) : 1;
        for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
            // Glows are drawn piece by piece because each piece's pose can change the glow's
            // strength. The product is capped at 1.
            const double a = std::min(gl.opacity.value_or(1) * ctx.fx[i].glow, 1.0);
            if (a <= 0.001 || plan.pieces[i].opacity <= 0.001) continue;
            Pass p = under_pass(outer, gl.color);
            p.factor = a;
            p.blur = gl.blur * s / 100 * 0.5;
            for (int k = 0; k < repeat; ++k) place::draw_piece(c, ctx.glyph, plan.pieces[i], ctx.fx[i], p);
        }
    }
    paint_outlines(c, ctx, rings);
    if (needs_fill_layer(ctx, rings))
        paint_fill_layer(c, ctx, rings, base);
    else
        place::draw_fills(c, ctx.glyph, plan.pieces, ctx.fx);
    if (plan.caret && plan.caret->alpha > 0) paint_cursor(c, ctx);
    composite(target, std::move(c), ctx, base, t);
}

}  // namespace kavro_text::engine::paint

/*
 * Turns the poses planned for each piece of text into canvas transforms, clips, alpha and filters,
 * and draws the glyphs. draw_piece is the centre: it applies the warp, the applications in order
 * and the tracking shift, then the pass's effects, and calls glyph. piece_affine builds the same
 * chain as a plain matrix, so a change to the order in one must be made in the other. stroke_rings
 * and text_reach work out outline widths and the space the effects take up.
 */
#include "kavro_text/engine/place.h"

#include "kavro_core/utf8.h"

#include "kavro_text/engine/paints.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::place {

namespace {

constexpr double DEG = std::numbers::pi / 180;

Affine translation(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

Affine rotation(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    return Affine{c, s, -s, c, 0, 0};
}

void transform(canvas::Canvas& c, const Affine& a) { c.state.transform = multiply(c.state.transform, a); }

// Turns the piece about its anchor and then moves it by dx and dy; the anchor itself is not
// displaced by the rotation.
Affine warp_affine(const Warp& w) {
    return multiply(multiply(translation(w.anchor_x + w.dx, w.anchor_y + w.dy), rotation(w.angle)),
                    translation(-w.anchor_x, -w.anchor_y));
}

std::string utf8(char32_t c) {
    std::string out;
    kavro_core::utf8::append(out, c);
    return out;
}

}  // namespace

// The result applies n first and then m. With m moving by 10 and n scaling by 2, x = 3 ends at 16.
// Swapping the arguments would give 26.
Affine multiply(const Affine& m, const Affine& n) {
    return Affine{m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b,       m.a * n.c + m.c * n.d,
                  m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

// Factors pile up within the current save level. A result that is not finite is ignored, and
// others are clamped to 0..1.
void multiply_alpha(canvas::Canvas& c, double v) {
    const double a = c.state.alpha * v;
    if (std::isfinite(a)) c.state.alpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
}

// Builds the pose's matrix around the application's origin. Read from the point's view, it scales,
// skews, rotates and then moves. p.x and p.y are multiples of size. A flip is shown as a narrowing
// by the cosine: flip_y 60 halves the width, and 180 mirrors it.
std::optional<Affine> app_affine(const Application& app, double size) {
    const auto& p = app.pose;
    const double sx = p.scale * p.scale_x * std::cos(p.flip_y * DEG);
    const double sy = p.scale * p.scale_y * std::cos(p.flip_x * DEG);
    // Written as a negated comparison so that NaN is rejected along with scales near zero. A flip
    // of 90 degrees ends up here, as the piece is seen edge on.
    if (!(std::fabs(sx) >= 0.0001) || !(std::fabs(sy) >= 0.0001)) return std::nullopt;
    Affine m = translation(app.origin_x + p.x * size, app.origin_y + p.y * size);
    if (p.rotate != 0) m = multiply(m, rotation(p.rotate * DEG));
    // The tangent grows without bound towards 90 degrees, so the skew stops at 80.
    if (p.skew_x != 0) m = multiply(m, Affine{1, 0, std::tan(std::clamp(p.skew_x, -80.0, 80.0) * DEG), 1, 0, 0});
    m = multiply(m, Affine{sx, 0, 0, sy, 0, 0});
    return multiply(m, translation(-app.origin_x, -app.origin_y));
}

// Applies one application to the canvas and returns false if nothing would be visible. The clip is
// set before the pose's transform, so the window stays in place while the piece moves through it.
// Both stay in force until the caller restores the canvas.
bool apply_app(canvas::Canvas& c, const Application& app, double size, double margin) {
    const auto aff = app_affine(app, size);
    if (!aff) return false;
    const double p = app.pose.reveal;
    const bool revealing = p < 1 && app.reveal.has_value();
    if (revealing || app.mask) {
        if (revealing && p <= 0) return false;
        // A mask without a running reveal uses a vertical margin of 0.22 of the size, which keeps
        // the window close to the line while a piece slides in or out. The sides use margin in
        // both cases.
        const double v = revealing ? margin : size * 0.22;
        double x = app.rect.x - margin, y = app.rect.y - v, w = app.rect.w + 2 * margin, h = app.rect.h + 2 * v;
        if (revealing) {
            // The name tells where the visible part starts to grow. For Right with w = 100 and p =
            // 0.25, x moves by 75 and w becomes 25, so the right quarter shows.
            switch (*app.reveal) {
                case compose::Reveal::Left:
                    w *= p;
                    break;
                case compose::Reveal::Right:
                    x += w * (1 - p);
                    w *= p;
                    break;
                case compose::Reveal::Bottom:
                    y += h * (1 - p);
                    h *= p;
                    break;
                case compose::Reveal::Top:
                    h *= p;
                    break;
                case compose::Reveal::CenterX:
                    x += w * (1 - p) / 2;
                    w *= p;
                    break;
                case compose::Reveal::CenterY:
                    y += h * (1 - p) / 2;
                    h *= p;
                    break;
            }
        }
        c.begin_path();
        c.rect(x, y, w, h);
        c.clip_rule(canvas::FillRule::NonZero);
    }
    transform(c, *aff);
    return true;
}

// Folds all poses of a piece into one set of effects. Blur and shine take the largest value, hue,
// shift and tracking add up, and the others multiply, so the order of the applications does not
// matter here.
PieceFx piece_fx(const PiecePlan& plan) {
    PieceFx fx;
    for (const auto& a : plan.applications) {
        const auto& p = a.pose;
        fx.blur = std::max(fx.blur, p.blur);
        fx.hue += p.hue;
        fx.brightness *= p.brightness;
        fx.glow *= p.glow;
        fx.opacity *= p.opacity;
        fx.shine = std::max(fx.shine, p.shine);
        fx.shift += p.gradient_shift;
        fx.tracking += p.tracking;
        // The geometric mean of both axis scales, used to size the blur: scale 2 with scale_x 1
        // and scale_y 0.25 gives 1.
        fx.scale *= std::sqrt(std::fabs(p.scale * p.scale * p.scale_x * p.scale_y));
    }
    return fx;
}

namespace {

// Moves a piece by a share of its centre's distance from the first application's origin. With
// tracking 0.1, a piece 50 to the right moves 5 and one at 100 moves 10, so the gaps open evenly.
Affine tracking_shift(const GlyphContext& ctx, const PiecePlan& plan, const PieceFx& fx) {
    if (fx.tracking == 0 || plan.piece >= ctx.layout->pieces.size()) return Affine{};
    const auto& r = ctx.layout->pieces[plan.piece].rect;
    const double origin = plan.applications.empty() ? 0 : plan.applications.front().origin_x;
    return translation(fx.tracking * (r.x + r.w * 0.5 - origin), 0);
}

}  // namespace

// Reports where draw_piece would place the piece, without clips or the pass offset. nullopt means
// that a pose has collapsed it; a reveal that hides the piece is not considered.
std::optional<Affine> piece_affine(const GlyphContext& ctx, const PiecePlan& plan, const PieceFx& fx) {
    Affine m;
    if (ctx.warps && plan.piece < ctx.layout->pieces.size()) {
        const auto it = ctx.warps->find(ctx.layout->pieces[plan.piece].index);
        if (it != ctx.warps->end()) m = multiply(m, warp_affine(it->second));
    }
    for (const auto& a : plan.applications) {
        const auto aff = app_affine(a, ctx.size);
        if (!aff) return std::nullopt;
        m = multiply(m, *aff);
    }
    return multiply(m, tracking_shift(ctx, plan, fx));
}

// Gives each stroke its line width, innermost first. Rings add up so that each shows outside the
// one before: widths 2 and 3 at size 100 give lines of 4 and 10, doubled because half of a line
// lies inside the glyph. GlowIn keeps its own width and adds nothing to the sum. Lines of no width
// are left out.
std::vector<std::pair<model::StrokeLayer, double>> stroke_rings(const std::vector<model::StrokeLayer>& strokes,
                                                                double size) {
    std::vector<std::pair<model::StrokeLayer, double>> out;
    double acc = 0;
    for (const auto& s : strokes) {
        double w = std::max(s.width, 0.0);
        if (s.style != model::StrokeStyle::GlowIn) {
            acc += w;
            w = acc;
        }
        const double line = w * size / 100 * 2;
        if (line > 0) out.emplace_back(s, line);
    }
    return out;
}

// Estimates how far drawing may extend around the text, for instance to size a canvas. It adds the
// font size, half the outermost line and the largest reach of any effect. At size 100, with a line
// of 10 and a shadow at x 6 with blur 10, that is 105 + 21 = 126.
double text_reach(const model::TextLook& look, double size) {
    auto rings = stroke_rings(look.strokes, size);
    std::reverse(rings.begin(), rings.end());
    double base = size;
    for (const auto& [layer, w] : rings) {
        if (layer.style == model::StrokeStyle::GlowIn) continue;
        base = size + w / 2;
        break;
    }
    for (const auto& [layer, w] : rings) {
        if (layer.style == model::StrokeStyle::GlowOut) base = std::max(base, size + 2 * w);
    }
    double reach = 0;
    for (const auto& s : look.shadows)
        reach = std::max(reach, size * (std::max(std::fabs(s.x), std::fabs(s.y)) + s.blur * 1.5) / 100);
    for (const auto& g : look.glows) reach = std::max(reach, size * g.blur * 1.5 / 100);
    if (look.extrude) reach = std::max(reach, look.extrude->depth * size / 100);
    if (look.bevel) reach = std::max(reach, look.bevel->size * size / 100);
    return base + reach;
}

void glyph(canvas::Canvas& c, const GlyphContext& ctx, std::size_t index, std::optional<char32_t> ch, GlyphMode mode,
           double stroke_width) {
    const auto& piece = ctx.layout->pieces[index];
    // A substitute character is drawn in the box, font and baseline of the original piece, so
    // scrambling does not shift the layout.
    const std::string text = ch ? utf8(*ch) : piece.text;
    const std::string& font = piece.style && piece.style->font ? *piece.style->font : ctx.layout->font;
    c.set_font(font);
    c.state.text_align = canvas::TextAlign::Center;
    c.state.text_baseline = canvas::TextBaseline::Alphabetic;
    c.state.rtl = piece.rtl;
    // Every piece but the last grapheme of a run carries the letter spacing in its box.
    const double ls = ctx.letter_spacing;
    const bool spaced = ls != 0 && std::isfinite(ls);
    c.state.letter_spacing = 0;
    // The spacing sits at the end of the box, so a left-to-right glyph is centred in the part
    // before it: a box 30 wide with spacing 6 gives 12, not 15.
    const double x = piece.rtl || !spaced ? piece.rect.x + piece.rect.w / 2 : piece.rect.x + (piece.rect.w - ls) / 2;
    const double y = piece.baseline;
    const bool underline = piece.style && piece.style->underline ? *piece.style->underline : ctx.underline;
    const double u = piece.style && piece.style->size ? *piece.style->size : ctx.size;
    const double ux = piece.rect.x, uy = piece.baseline + u * 0.1, uw = piece.rect.w, uh = std::max(u * 0.06, 1.0);
    // The stroke goes before the fill, so that the fill covers the line's inner half.
    if (stroke_width > 0 && (mode == GlyphMode::Stroke || mode == GlyphMode::StrokeThenFill)) {
        if (std::isfinite(stroke_width)) c.set_line_width(stroke_width);
        c.state.line_join = canvas::LineJoin::Round;
        c.state.miter_limit = 2;
        c.stroke_text(text, x, y);
        if (underline) c.stroke_rect(ux, uy, uw, uh);
    }
    if (mode == GlyphMode::Fill || mode == GlyphMode::StrokeThenFill) {
        c.fill_text(text, x, y);
        if (underline) c.fill_rect(ux, uy, uw, uh);
    }
}

// Draws one piece in one pass and leaves the canvas state as it found it. It does nothing for a
// piece that is almost transparent, whose index lies outside the layout, or which one of its
// applications hides.
void draw_piece(canvas::Canvas& c, const GlyphContext& ctx, const PiecePlan& plan, const PieceFx& fx,
                const Pass& pass) {
    if (plan.opacity <= 0.001 || plan.piece >= ctx.layout->pieces.size()) return;
    c.save();
    if (ctx.warps) {
        const auto it = ctx.warps->find(ctx.layout->pieces[plan.piece].index);
        if (it != ctx.warps->end()) transform(c, warp_affine(it->second));
    }
    for (const auto& a : plan.applications) {
        if (!apply_app(c, a, ctx.size, ctx.margin)) {
            c.restore();
            return;
        }
    }
    transform(c, tracking_shift(ctx, plan, fx));
    multiply_alpha(c, plan.opacity * pass.factor);
    std::vector<canvas::FilterOp> filters;
    // The pass's blur and the pose's blur add up and grow with the piece: with 4 from the pass,
    // 0.1 from the pose, size 50 and scale 2, b is 2 * (4 + 5) = 18 at pixel_scale 1.
    const double b = fx.scale * ctx.pixel_scale * (pass.blur + ctx.size * fx.blur);
    if (b > 0.15) filters.push_back(canvas::filter::Blur{static_cast<float>(std::round(b * 100) / 100)});
    if (fx.hue != 0) filters.push_back(canvas::filter::HueRotate{static_cast<float>(std::round(fx.hue * 10) / 10)});
    if (fx.brightness != 1)
        filters.push_back(
            canvas::filter::Brightness{static_cast<float>(std::round(std::max(fx.brightness, 0.0) * 1000) / 1000)});
    if (!filters.empty()) c.state.filters = std::move(filters);
    // Comes after the poses, so shadow and extrusion offsets turn and scale with the piece.
    c.translate(pass.dx, pass.dy);
    if (pass.fill) c.set_fill(*pass.fill);
    if (pass.stroke) c.state.stroke_style = *pass.stroke;
    glyph(c, ctx, plan.piece, plan.scramble, pass.mode, pass.width);
    c.restore();
}

// Draws the faces. fx must match plans index by index. A gradient is fitted to the bounds of the
// whole text, so it runs on from piece to piece, and each piece's own shift is added.
void draw_fills(canvas::Canvas& c, const GlyphContext& ctx, const std::vector<PiecePlan>& plans,
                const std::vector<PieceFx>& fx) {
    const auto& bounds = ctx.layout->bounds;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].opacity <= 0.001 || fx[i].opacity <= 0.001 || plans[i].piece >= ctx.layout->pieces.size())
            continue;
        const auto& piece = ctx.layout->pieces[plans[i].piece];
        Pass pass;
        pass.factor = fx[i].opacity;
        // A piece with its own colour ignores the look's fill and is drawn even when that fill is
        // none.
        if (piece.style && piece.style->color) {
            pass.fill =
                canvas::Solid{canvas::color::parse_color(*piece.style->color).value_or(canvas::Rgba{0, 0, 0, 1})};
        } else {
            pass.fill = paints::make_paint(ctx.look->fill, {bounds.x, bounds.y, bounds.w, bounds.h}, fx[i].shift);
            if (!pass.fill) continue;
        }
        draw_piece(c, ctx, plans[i], fx[i], pass);
    }
}

}  // namespace kavro_text::engine::place

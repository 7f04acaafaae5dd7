// Rasterising text items for the frame: place, plan, bound, cut to the frame plus an allowance, paint.
#include "kavro_text/live.h"

#include "kavro_text/bubbles.h"
#include "kavro_text/charts/draw.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/paint.h"
#include "kavro_text/engine/place.h"
#include "kavro_text/engine/warp.h"
#include "kavro_text/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavro_text::live {

using engine::place::multiply;
using layout::Rect;

namespace {

// The furthest, in frame pixels, that a text or shape window may reach past each edge of the
// frame, which limits the canvas size however large the effects are.
constexpr double MAX_ALLOWANCE = 512;

// The smallest upright rectangle around everything added. It starts inside out at infinity, so the
// first corner sets all four sides, and a bound to which nothing was added is not finite.
struct Bound {
    double x0 = std::numeric_limits<double>::infinity();
    double y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity();
    double y1 = -std::numeric_limits<double>::infinity();
    void add(const Rect& r, const Affine& m) {
        // All four corners are transformed, because after a rotation or mirroring any of them can
        // be the outermost.
        for (const auto& [x, y] : {std::pair{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}}) {
            const double px = m.a * x + m.c * y + m.e, py = m.b * x + m.d * y + m.f;
            x0 = std::min(x0, px);
            y0 = std::min(y0, py);
            x1 = std::max(x1, px);
            y1 = std::max(y1, py);
        }
    }
    [[nodiscard]] bool finite() const {
        return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    }
};

Rect widen(const Rect& r, double by) { return {r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by}; }

constexpr double SHAPE_UNIT = 108;
constexpr std::size_t SHAPE_SEED = 10;
constexpr double REF_WIDTH = 1920, REF_HEIGHT = 1080;
constexpr double CHART_ALLOWANCE = 8;

// Item units to frame pixels, the box centre at the origin; and the pixels per item unit.
std::pair<Affine, double> placement(const Placement& at, double cx, double cy) {
    // A missing width, given as NaN, counts as 1, and smaller widths are raised to 1, so the
    // division below never meets zero.
    const double rest = std::isnan(at.rest_width) ? 1 : std::max(at.rest_width, 1.0);
    const double s = at.box_width / rest;
    const Affine m = multiply(at.place, Affine{s, 0, 0, s, 0, 0});
    // The box centre is moved to the origin first, then scaled and placed. The scale is the length
    // of the transformed x axis, so a rotation does not change it: a box 960 wide at a rest width
    // of 480 gives 2 if the placement itself does not scale.
    return {multiply(m, Affine{1, 0, 0, 1, -cx, -cy}), std::hypot(m.a, m.b)};
}

struct Window {
    std::int32_t left = 0, top = 0;
    std::uint32_t width = 0, height = 0;
};

// Cuts a bound in frame pixels down to whole pixels within the frame plus the allowance. With an
// allowance of 512, a bound from -700.4 to 300.2 becomes -512 to 301, a width of 813. Gives
// nothing when the bound lies outside the frame.
std::optional<Window> window_of(const Bound& u, double allowance, std::uint32_t fw, std::uint32_t fh) {
    const double w = fw, h = fh;
    // Written as a negated test so that a NaN side also fails. A bound that only touches an edge
    // of the frame counts as outside.
    if (!(u.x1 > 0 && u.y0 < h && u.x0 < w && u.y1 > 0)) return std::nullopt;
    const double left = std::max(std::floor(u.x0), -allowance), right = std::min(std::ceil(u.x1), w + allowance);
    const double top = std::max(std::floor(u.y0), -allowance), bottom = std::min(std::ceil(u.y1), h + allowance);
    if (!(right > left && bottom > top)) return std::nullopt;
    // The conversion to integers comes after the cut, when the values are already limited by the
    // frame size and the allowance.
    return Window{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                  static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

// Unlike std::min, this passes over a NaN and returns the other value, so one unusable side of a
// bubble cannot spoil the box.
double min_of(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double max_of(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// The area the text occupies in item units. Its centre is the point that placement puts at the
// origin, so a change here also shifts where the text lands in the frame.
Rect text_box(const model::GlyphworksGraphic& item, const layout::Layout& layout) {
    const double size = layout.font_size;
    const auto& b = layout.bounds;
    double px = 0.12 * size, py = 0.12 * size;
    if (item.look.background) {
        // Background padding is a percentage of the font size: 20 at size 50 is 10 units. It
        // replaces the default padding of 12 percent.
        px = item.look.background->pad_x * size / 100;
        py = item.look.background->pad_y * size / 100;
    }
    Rect box{b.x - px, b.y - py, b.w + 2 * px, b.h + 2 * py};
    if (item.bubble) {
        if (const auto r = bubbles::bubble_rect(*item.bubble, b, size)) {
            const double x0 = min_of(box.x, r->x), y0 = min_of(box.y, r->y);
            const double x1 = max_of(box.x + box.w, r->x + r->w), y1 = max_of(box.y + box.h, r->y + r->h);
            box = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    return box;
}

// The slots point into the item, so the item must outlive them.
engine::compose::MotionSlots slots_of(const model::GlyphworksGraphic& item, double duration) {
    return {item.in_ ? &*item.in_ : nullptr, item.loop_ ? &*item.loop_ : nullptr, item.out ? &*item.out : nullptr, 0,
            duration};
}

// Vertical text is never warped. A path with at least two points wins over a curve, and a shorter
// path is passed over in favour of the curve, if there is one.
engine::place::Warps warps_of(const model::GlyphworksGraphic& item, const layout::Layout& layout, const Rect& box) {
    const auto& ty = item.typography;
    if (ty.vertical) return {};
    if (ty.path && ty.path->size() >= 2) {
        const double cx = box.x + box.w / 2, cy = box.y + box.h / 2, w = box.w;
        std::vector<std::pair<double, double>> points;
        points.reserve(ty.path->size());
        // Path points are offsets from the box centre in fractions of the box width. The width
        // scales y as well, so the path keeps its shape when the box height changes: at a width of
        // 200, the point (0.5, -0.1) lies 100 right of the centre and 20 above it.
        for (const auto& [x, y] : *ty.path) points.emplace_back(cx + x * w, cy + y * w);
        return engine::warp::path_warps(layout, points);
    }
    if (ty.curve) return engine::warp::curve_warps(layout, *ty.curve);
    return {};
}

// A canvas over the window, clipped to the frame quadrilateral; and the transform of frame pixels into it.
std::optional<std::pair<canvas::Canvas, Affine>> window_canvas(const Window& win, const fonts::book::BookPtr& fonts,
                                                               const Placement& at, const Affine& F) {
    auto made = canvas::Canvas::create(win.width, win.height, fonts);
    if (!made) return std::nullopt;
    // The clip is given in frame pixels, so it is shifted by the window's corner to match the
    // canvas.
    clip_to(*made, at.clip, win.left, win.top);
    const Affine T = multiply(Affine{1, 0, 0, 1, -static_cast<double>(win.left), -static_cast<double>(win.top)}, F);
    return std::pair{std::move(*made), T};
}

Bound box_bound(double rest_w, double rest_h, double m, const Affine& m_to_frame) {
    Bound u;
    u.add({-m, -m, rest_w + 2 * m, rest_h + 2 * m}, m_to_frame);
    return u;
}

}  // namespace

// Clips the canvas to four corners, moved by the given origin; without a clip the canvas is left
// as it is.
void clip_to(canvas::Canvas& c, const std::optional<Quad>& clip, double ox, double oy) {
    if (!clip) return;
    c.begin_path();
    c.move_to((*clip)[0].first - ox, (*clip)[0].second - oy);
    for (std::size_t i = 1; i < 4; ++i) c.line_to((*clip)[i].first - ox, (*clip)[i].second - oy);
    c.close_path();
    // Under the non-zero rule it makes no difference whether the corners run clockwise or the
    // other way.
    c.clip_rule(canvas::FillRule::NonZero);
}

std::pair<double, double> measure_live_text(const fonts::book::BookPtr& fonts, const model::GlyphworksGraphic& item) {
    const auto layout = layout::get_layout(fonts, item.text, item.typography, item.spans, item.wrap);
    const Rect box = text_box(item, *layout);
    // Rounds halves up and never gives less than 1, so 99.5 becomes 100 and 0.2 becomes 1.
    auto whole = [](double v) { return std::max(std::floor(v + 0.5), 1.0); };
    return {whole(box.w), whole(box.h)};
}

TextArea text_area(const fonts::book::BookPtr& fonts, const model::GlyphworksGraphic& item) {
    const auto layout = layout::get_layout(fonts, item.text, item.typography, item.spans, item.wrap);
    const Rect box = text_box(item, *layout);
    return {item.wrap, layout->height, box.x, box.y, box.w, box.h};
}

namespace {

// The motions that move the whole text, one after the other.
Affine whole_affine(const engine::compose::TextPlan& plan, double size) {
    Affine whole;
    for (const auto& a : plan.whole) {
        // Each motion is multiplied on the right, so a later one acts on the text before the
        // earlier ones. A motion without a transform is skipped, whereas raster_shape gives up in
        // that case.
        if (const auto m = engine::place::app_affine(a, size)) whole = multiply(whole, *m);
    }
    return whole;
}

// How far the text's background box, its shadow and its edge reach past the text.
double background_reach(const model::TextLook& look, double size) {
    const auto& bg = look.background;
    if (!bg) return 0;
    const double shadow =
        bg->shadow ? std::max(std::fabs(bg->shadow->x), std::fabs(bg->shadow->y)) + 1.5 * bg->shadow->blur : 0;
    const double stroke = bg->stroke ? bg->stroke->width : 0;
    // The values are percentages of the font size. Padding of 10 and 6, a radius of 4, an edge of
    // 2 and no shadow at size 50 give (10 + 4 + 2) * 50 / 100 = 8 units.
    return (std::max(bg->pad_x, bg->pad_y) + bg->radius + shadow + stroke) * size / 100;
}

}  // namespace

// Gives nothing when there is nothing to draw: no fonts, no pieces, a clock that is not live, a
// bound off the frame or not finite, or no canvas. Otherwise the result carries the pixels and the
// window's position in the frame, whose left and top can be negative.
std::optional<LiveRaster> raster_text(const fonts::book::BookPtr& fonts, const FindMotion& find_motion,
                                      const model::GlyphworksGraphic& item, const Placement& at) {
    if (!fonts) return std::nullopt;
    const auto layout = layout::get_layout(fonts, item.text, item.typography, item.spans, item.wrap);
    if (layout->pieces.empty()) return std::nullopt;
    const Rect box = text_box(item, *layout);
    const auto [F, pixel_scale] = placement(at, box.x + box.w / 2, box.y + box.h / 2);
    const engine::compose::TextPlan plan =
        engine::compose::plan_text(slots_of(item, at.duration), *layout, find_motion, at.t);
    if (!plan.clock.live) return std::nullopt;
    engine::place::Warps warps = warps_of(item, *layout, box);
    const double size = layout->font_size;
    const double reach = engine::place::text_reach(item.look, size);

    Bound u;
    // The context holds the address of warps, so warps must stay in place until the loop below is
    // done. It is moved into the paint input only afterwards.
    const engine::place::GlyphContext ctx{layout.get(), &item.look,
                                          pixel_scale,  size,
                                          0.6 * size,   size * item.typography.letter_spacing,
                                          &warps,       item.typography.underline};
    for (const auto& p : plan.pieces) {
        const auto fx = engine::place::piece_fx(p);
        const auto aff = engine::place::piece_affine(ctx, p, fx);
        // A piece without a transform adds nothing to the bound, and the index check keeps the
        // lookup below within the layout.
        if (!aff || p.piece >= layout->pieces.size()) continue;
        // Each piece is measured where its own motion has put it, widened by its look and by three
        // times its blur.
        u.add(widen(layout->pieces[p.piece].rect, reach + 3 * size * fx.blur), multiply(F, *aff));
    }
    const Affine whole = whole_affine(plan, size);
    const double g = background_reach(item.look, size);
    // The full text block is added as well, moved by the whole-text motions alone, because the
    // background lies behind all pieces and does not follow a single one.
    u.add(widen(layout->bounds, 0.2 * size + g), multiply(F, whole));
    if (item.bubble) {
        if (const auto r = bubbles::bubble_rect(*item.bubble, layout->bounds, size))
            u.add(widen(*r, 2), multiply(F, whole));
    }

    const double split = item.look.glitch ? item.look.glitch->split * size / 100 : 0;
    // From here the amounts are in frame pixels, as the bound already is. With a scale of 2, a
    // size of 50, an rgb of 0.02 and no glitch look, e1 is 2.
    const double e1 = pixel_scale * (std::fabs(plan.rgb) * size + split);
    // A motion can cause a glitch without the look having one; the shift is then taken as 8
    // percent of the size. With the numbers above, e2 is 2 * 50 * 8 / 100 = 8 and the pad is 2 + 8
    // + 4 = 14.
    const double offset = item.look.glitch ? item.look.glitch->offset : 8;
    const double e2 = item.look.glitch || plan.glitch > 0.01 ? pixel_scale * size * offset / 100 : 0;
    const double pad = e1 + e2 + 4;
    u = {u.x0 - pad, u.y0 - pad, u.x1 + pad, u.y1 + pad};
    if (!u.finite()) return std::nullopt;
    // How much is painted beyond the frame, so that effects starting just outside it can still
    // spread into view. Only the part of the reach above one font size counts: a scale of 2, a
    // size of 50, a reach of 60, a g of 8 and an e1 of 2 give 2 * (10 + 8) + 2 + 8 = 46.
    const double allowance =
        std::ceil(std::clamp(pixel_scale * (std::max(reach - size, 0.0) + g) + e1 + 8, 0.0, MAX_ALLOWANCE));
    const auto win = window_of(u, allowance, at.frame_width, at.frame_height);
    if (!win) return std::nullopt;

    auto made = window_canvas(*win, fonts, at, F);
    if (!made) return std::nullopt;
    auto& [c, T] = *made;
    engine::paint::TextPaintInput input;
    input.look = &item.look;
    input.layout = layout.get();
    input.letter_spacing = item.typography.letter_spacing;
    input.bubble = item.bubble;
    input.warps = std::move(warps);
    input.underline = item.typography.underline;
    engine::paint::paint_planned_text(c, input, plan, T, engine::paint::Quick::No, at.t, pixel_scale);
    return LiveRaster{c.rgba(), win->left, win->top, c.width(), c.height()};
}

std::optional<LiveRaster> raster_shape(const fonts::book::BookPtr& fonts, const FindMotion& find_motion,
                                       const model::GlyphworksShapeGraphic& item, const Placement& at) {
    if (!fonts) return std::nullopt;
    const engine::compose::MotionSlots slots{item.in_ ? &*item.in_ : nullptr, item.loop_ ? &*item.loop_ : nullptr,
                                             item.out ? &*item.out : nullptr, 0, at.duration};
    const auto plan = engine::compose::plan_shape(slots, SHAPE_SEED, find_motion, at.rest_width, at.rest_height, at.t);
    // The negated test also treats a NaN opacity as invisible.
    if (!plan.clock.live || !(plan.opacity > 0.001)) return std::nullopt;
    Affine A;
    for (const auto& a : plan.applications) {
        const auto m = engine::place::app_affine(a, SHAPE_UNIT);
        // One motion without a transform hides the whole shape.
        if (!m) return std::nullopt;
        A = multiply(A, *m);
    }
    const auto [F, pixel_scale] = placement(at, at.rest_width / 2, at.rest_height / 2);
    // The room needed for edge and shadow, in item units. An edge of 4 with a shadow at distance
    // 10 and blur 6 gives 12 + 10 + 9 = 31.
    const double e = (item.stroke ? 3 * item.stroke->width : 0) +
                     (item.shadow ? item.shadow->distance + 1.5 * item.shadow->blur : 0);
    // Two frame pixels converted to item units, plus that room. The lower limit on the scale
    // avoids dividing by zero when the item is shrunk to nothing.
    const double m = 2 / std::max(pixel_scale, 0.000001) + e;
    // The motions in A enlarge or shift the bound, but the canvas transform is built from F alone;
    // the painter receives the motions through the plan.
    const Bound u = box_bound(at.rest_width, at.rest_height, m, multiply(F, A));
    if (!u.finite()) return std::nullopt;
    const double allowance = std::ceil(std::clamp(pixel_scale * e + 8, 0.0, MAX_ALLOWANCE));
    const auto win = window_of(u, allowance, at.frame_width, at.frame_height);
    if (!win) return std::nullopt;
    auto made = window_canvas(*win, fonts, at, F);
    if (!made) return std::nullopt;
    auto& [c, T] = *made;
    engine::paint::paint_planned_shape(c, item, plan, T, REF_WIDTH, REF_HEIGHT);
    return LiveRaster{c.rgba(), win->left, win->top, c.width(), c.height()};
}

// A chart has no motion slots here. Its time and duration go straight to draw_chart, and its bound
// is the resting box with a margin of two frame pixels.
std::optional<LiveRaster> raster_chart(const fonts::book::BookPtr& fonts, const charts::ChartGraphic& item,
                                       const Placement& at) {
    if (!fonts) return std::nullopt;
    const auto [F, pixel_scale] = placement(at, at.rest_width / 2, at.rest_height / 2);
    const double m = 2 / std::max(pixel_scale, 0.000001);
    const Bound u = box_bound(at.rest_width, at.rest_height, m, F);
    if (!u.finite()) return std::nullopt;
    const auto win = window_of(u, CHART_ALLOWANCE, at.frame_width, at.frame_height);
    if (!win) return std::nullopt;
    auto made = window_canvas(*win, fonts, at, F);
    if (!made) return std::nullopt;
    auto& [c, T] = *made;
    // Set only after window_canvas has applied the clip, whose corners are already in canvas
    // pixels and must not be transformed again.
    c.state.transform = T;
    charts::draw::draw_chart(c, item, at.rest_width, at.rest_height, at.t, at.duration);
    return LiveRaster{c.rgba(), win->left, win->top, c.width(), c.height()};
}

}  // namespace kavro_text::live

// Filling, stroking, clipping and drawing pictures on the canvas, directly or through a layer when filters, a
// shadow or an operation reaching beyond the painted shape ask for one.
#include "canvas/draw.h"
#include "canvas/raster.h"
#include "canvas/surface.h"
#include "detail/parallel.h"
#include "kavro_text/canvas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace kavro_text::canvas {
namespace {

bool usable(const Path& p) { return p.verbs.size() >= 2 && p.finite_bounds(); }

Path mapped(const Path& p, const Affine& m) {
    Path out = p;
    for (Point& q : out.points) {
        q = m.apply(q.x, q.y);
    }
    return out;
}

cairo_line_cap_t cap_of(LineCap c) {
    switch (c) {
        case LineCap::Round:
            return CAIRO_LINE_CAP_ROUND;
        case LineCap::Square:
            return CAIRO_LINE_CAP_SQUARE;
        case LineCap::Butt:
            break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join_of(LineJoin j) {
    switch (j) {
        case LineJoin::Round:
            return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::Bevel:
            return CAIRO_LINE_JOIN_BEVEL;
        // Cairo has no clipped miter; past the limit it bevels, as the plain miter join does.
        case LineJoin::Miter:
        case LineJoin::MiterClip:
            break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

void stroke_settings(cairo_t* cr, const State& s) {
    cairo_set_line_width(cr, s.line_width);
    cairo_set_line_cap(cr, cap_of(s.line_cap));
    cairo_set_line_join(cr, join_of(s.line_join));
    cairo_set_miter_limit(cr, s.miter_limit);
    if (std::any_of(s.dash.begin(), s.dash.end(), [](float v) { return v > 0; })) {
        std::vector<double> dash;
        for (float v : s.dash) {
            dash.push_back(std::max(static_cast<double>(v), 0.001));
        }
        double offset = std::isfinite(s.dash_offset) ? s.dash_offset : 0.0;
        cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), offset);
    }
}

void stroke_path(cairo_surface_t* target, cairo_pattern_t* src, const State& s, const Mask* mask, const Path& user) {
    draw::shape(target, src, s.composite == Composite::Modulate ? Composite::Modulate : s.composite, mask,
                [&](cairo_t* cr) {
                    const Affine& t = s.transform;
                    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.e, t.f};
                    cairo_transform(cr, &m);
                    raster::append(cr, user);
                    stroke_settings(cr, s);
                    return draw::Kind::Stroke;
                });
}

/// Draws a picture (a Cairo surface) through `transform`, sampled at the nearest pixel or bilinearly.
void paint_picture(cairo_surface_t* target, cairo_surface_t* pic, const std::array<float, 6>& t, bool smooth,
                   Composite comp, const Mask* mask) {
    Affine m{t[0], t[1], t[2], t[3], t[4], t[5]};
    bool ok = false;
    Affine inv = raster::inverse(m, &ok);
    if (!ok) {
        return;
    }
    raster::PatternPtr src(cairo_pattern_create_for_surface(pic));
    cairo_pattern_set_filter(src.get(), smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_matrix_t pm{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
    cairo_pattern_set_matrix(src.get(), &pm);
    const double w = cairo_image_surface_get_width(pic), h = cairo_image_surface_get_height(pic);
    draw::shape(target, src.get(), comp, mask, [&](cairo_t* cr) {
        cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.e, m.f};
        cairo_transform(cr, &cm);
        cairo_rectangle(cr, 0, 0, w, h);
        return draw::Kind::Fill;
    });
}

/// Paints one op into `target` with `style`, `op` and `mask`, every colour's alpha times `opacity`.
void paint_into(cairo_surface_t* target, const Op& op, const Style& style, const State& s, Composite comp,
                const Mask* mask, float opacity) {
    State st = s;
    st.composite = comp;
    if (const auto* img = std::get_if<ImageOp>(&op)) {
        if (!img->image || img->image->width == 0 || img->image->height == 0) {
            return;
        }
        raster::SurfacePtr pic = raster::surface_of(*img->image, opacity);
        if (pic) {
            paint_picture(target, pic.get(), img->transform, img->smooth, comp, mask);
        }
        return;
    }
    raster::PatternPtr src = raster::source_of(style, s.transform, opacity);
    if (!src) {
        return;
    }
    if (const auto* fill = std::get_if<FillOp>(&op)) {
        draw::shape(target, src.get(), comp, mask, [&](cairo_t* cr) {
            raster::append(cr, fill->path);
            cairo_set_fill_rule(cr,
                                fill->rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            return draw::Kind::Fill;
        });
    } else if (const auto* stroke = std::get_if<StrokeOp>(&op)) {
        stroke_path(target, src.get(), st, mask, stroke->path);
    } else if (const auto* text = std::get_if<GlyphsOp>(&op)) {
        if (text->fill) {
            draw::glyphs(target, text->glyphs, src.get(), comp, mask);
            return;
        }
        bool ok = false;
        Affine inv = raster::inverse(s.transform, &ok);
        if (!ok) {
            return;
        }
        for (const DrawnGlyph& g : text->glyphs) {
            Path user = mapped(g.path, inv);
            if (user.finite_bounds()) {
                stroke_path(target, src.get(), st, mask, user);
            }
        }
    }
}

/// Each pixel of the layer becomes the shadow colour at the pixel's coverage.
void colourize(cairo_surface_t* layer, Rgba c) {
    filter::Pixels p = raster::pixels_of(layer);
    std::size_t n = std::size_t{p.width} * p.height;
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); };
    float ca = std::isnan(c.a) ? 0.0f : std::clamp(c.a, 0.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* q = p.data + i * 4;
        double s = ca * q[p.alpha] / 255.0;
        q[p.red] = byte(s * c.r * 255);
        q[p.green] = byte(s * c.g * 255);
        q[p.blue] = byte(s * c.b * 255);
        q[p.alpha] = byte(s * 255);
    }
    cairo_surface_mark_dirty(layer);
}

/// The shadow picture of an ARGB32 layer: its coverage times the shadow colour's alpha, blurred with `sigma`, in
/// the shadow colour. A shadow is one colour, so only its coverage is blurred; without a blur the layer is
/// coloured pixel by pixel as it is.
raster::SurfacePtr shadow_picture(cairo_surface_t* layer, Rgba c, float sigma) {
    if (!(sigma > 0.01f) || !std::isfinite(sigma)) {
        raster::SurfacePtr copy = raster::copy_of(layer);
        if (!copy) return nullptr;
        colourize(copy.get(), c);
        return copy;
    }
    const filter::Pixels from = raster::pixels_of(layer);
    raster::SurfacePtr coverage = raster::new_surface(from.width, from.height, true);
    if (!coverage) return nullptr;
    const filter::Plane to = raster::plane_of(coverage.get());
    const double ca = std::isnan(c.a) ? 0.0 : std::clamp(static_cast<double>(c.a), 0.0, 1.0);
    // The alpha `colourize` gives a pixel of each alpha, worked out once: rounding per pixel was a tenth of a
    // caption page with soft shadows.
    std::array<std::uint8_t, 256> alpha_of{};
    for (std::size_t a = 0; a < alpha_of.size(); ++a)
        alpha_of[a] =
            static_cast<std::uint8_t>(std::clamp(std::round(ca * static_cast<double>(a) / 255.0 * 255), 0.0, 255.0));
    for (std::uint32_t y = 0; y < from.height; ++y) {
        const std::uint8_t* p = from.data + std::size_t{y} * from.width * 4 + from.alpha;
        std::uint8_t* q = to.data + std::size_t{y} * to.stride;
        for (std::uint32_t x = 0; x < from.width; ++x) q[x] = alpha_of[p[x * 4]];
    }
    cairo_surface_mark_dirty(coverage.get());
    filter::blur_plane(raster::plane_of(coverage.get()), sigma);
    cairo_surface_mark_dirty(coverage.get());
    return raster::tinted(coverage.get(), c);
}

/// The colour of an op painted in one colour and then only blurred: such a layer can be drawn and blurred as
/// coverage alone and tinted after. None for pictures, gradients, patterns and other filter lists.
std::optional<Rgba> blurred_one_colour(const Op& op, const Style& style, const std::vector<FilterOp>& filters) {
    if (filters.size() != 1 || !std::holds_alternative<filter::Blur>(filters[0]) || std::holds_alternative<ImageOp>(op))
        return std::nullopt;
    const auto* solid = std::get_if<Solid>(&style);
    if (!solid) return std::nullopt;
    return solid->color;
}

/// A device box (left, top, right, bottom) in whole pixels.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

void add_point(Bounds& b, bool& any, double x, double y) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!any) {
        b = {fx, fy, fx, fy};
        any = true;
        return;
    }
    b.left = std::min(b.left, fx);
    b.top = std::min(b.top, fy);
    b.right = std::max(b.right, fx);
    b.bottom = std::max(b.bottom, fy);
}

void add_mapped(Bounds& b, bool& any, const Bounds& r, const Affine& m) {
    for (const auto& [x, y] : {std::pair{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}}) {
        const Point p = m.apply(x, y);
        add_point(b, any, p.x, p.y);
    }
}

// How far a stroke reaches beyond its path in device pixels (joins and caps included), at most.
double stroke_reach(const State& s) {
    const Affine& m = s.transform;
    const double stretch = std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
    return static_cast<double>(s.line_width) / 2 * std::max(static_cast<double>(s.miter_limit), 1.5) * stretch;
}

// The part of the canvas an op can touch once its filters have spread it; none when it touches nothing or the
// reach cannot be told.
std::optional<Box> touched(const Op& op, const State& s, std::uint32_t width, std::uint32_t height) {
    Bounds b;
    bool any = false;
    double grow = 2;
    if (const auto* f = std::get_if<FillOp>(&op)) {
        if (!f->path.finite_bounds()) return std::nullopt;
        add_point(b, any, f->path.bounds().left, f->path.bounds().top);
        add_point(b, any, f->path.bounds().right, f->path.bounds().bottom);
    } else if (const auto* st = std::get_if<StrokeOp>(&op)) {
        if (!st->path.finite_bounds()) return std::nullopt;
        add_mapped(b, any, st->path.bounds(), s.transform);
        grow += stroke_reach(s);
    } else if (const auto* g = std::get_if<GlyphsOp>(&op)) {
        float widen = 0;
        for (const auto& glyph : g->glyphs) {
            if (!glyph.path.finite_bounds()) continue;
            const Bounds gb = glyph.path.bounds();
            add_point(b, any, gb.left, gb.top);
            add_point(b, any, gb.right, gb.bottom);
            widen = std::max(widen, glyph.widen);
        }
        grow += widen + (g->fill ? 0 : stroke_reach(s));
    } else if (const auto* img = std::get_if<ImageOp>(&op)) {
        if (img->image == nullptr) return std::nullopt;
        const auto& t = img->transform;
        add_mapped(b, any, Bounds{0, 0, static_cast<float>(img->image->width), static_cast<float>(img->image->height)},
                   Affine{t[0], t[1], t[2], t[3], t[4], t[5]});
    }
    if (!any) return std::nullopt;
    for (const auto& f : s.filters) {
        if (const auto* blur = std::get_if<filter::Blur>(&f))
            grow += std::ceil(3 * static_cast<double>(blur->sigma)) + 1;
    }
    const double x0 = std::floor(b.left - grow), y0 = std::floor(b.top - grow);
    const double x1 = std::ceil(b.right + grow), y1 = std::ceil(b.bottom + grow);
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return std::nullopt;
    Box box{static_cast<int>(std::clamp(x0, 0.0, static_cast<double>(width))),
            static_cast<int>(std::clamp(y0, 0.0, static_cast<double>(height))),
            static_cast<int>(std::clamp(x1, 0.0, static_cast<double>(width))),
            static_cast<int>(std::clamp(y1, 0.0, static_cast<double>(height)))};
    return box;
}

// The op moved by (dx, dy) device pixels, with the state that draws it there.
std::pair<Op, State> moved_by(const Op& op, const State& s, double dx, double dy) {
    State st = s;
    st.transform.e += dx;
    st.transform.f += dy;
    auto shift = [&](Path p) {
        for (auto& pt : p.points) {
            pt.x = static_cast<float>(pt.x + dx);
            pt.y = static_cast<float>(pt.y + dy);
        }
        return p;
    };
    if (const auto* f = std::get_if<FillOp>(&op)) return {FillOp{shift(f->path), f->rule}, st};
    if (const auto* g = std::get_if<GlyphsOp>(&op)) {
        GlyphsOp out{{}, g->fill};
        out.glyphs.reserve(g->glyphs.size());
        for (const auto& glyph : g->glyphs) out.glyphs.push_back({shift(glyph.path), glyph.widen});
        return {std::move(out), st};
    }
    if (const auto* img = std::get_if<ImageOp>(&op)) {
        ImageOp out = *img;
        out.transform[4] = static_cast<float>(out.transform[4] + dx);
        out.transform[5] = static_cast<float>(out.transform[5] + dy);
        return {out, st};
    }
    return {op, st};  // a stroke's path is in user units: the moved transform places it
}

bool has_shadow(const State& s) {
    return s.shadow_color.a > 0 && (s.shadow_blur > 0 || s.shadow_x != 0 || s.shadow_y != 0);
}

/// The shadow's offset in device pixels; an offset that is not finite counts as 0.
std::pair<double, double> shadow_offset(const State& s) {
    return {std::isfinite(s.shadow_x) ? s.shadow_x : 0.0, std::isfinite(s.shadow_y) ? s.shadow_y : 0.0};
}

/// Makes the pictures of a layered op on a layer of its own box: the op with its filters, and its shadow when the
/// state asks for one. Touches nothing but the job, so the jobs of a batch are made on several threads at once.
void make_layers(Deferred& d) {
    const State& st = d.state;
    const Style& style = d.use_fill_style ? st.fill_style : st.stroke_style;
    if (const auto one = blurred_one_colour(d.op, style, st.filters)) {
        // A blurred glyph of a shadow or glow: its coverage is drawn, blurred and tinted.
        raster::SurfacePtr coverage = raster::new_surface(d.width, d.height, true);
        if (!coverage) return;
        paint_into(coverage.get(), d.op, style, st, Composite::SourceOver, nullptr, 1);
        filter::blur_plane(raster::plane_of(coverage.get()), std::get<filter::Blur>(st.filters[0]).sigma);
        cairo_surface_mark_dirty(coverage.get());
        d.picture = raster::tinted(coverage.get(), *one);
    } else {
        d.picture = raster::new_surface(d.width, d.height);
        if (!d.picture) return;
        paint_into(d.picture.get(), d.op, style, st, Composite::SourceOver, nullptr, 1);
        if (!st.filters.empty()) {
            filter::apply_filters(raster::pixels_of(d.picture.get()), st.filters);
            cairo_surface_mark_dirty(d.picture.get());
        }
    }
    if (d.picture && has_shadow(st)) d.shadow = shadow_picture(d.picture.get(), st.shadow_color, st.shadow_blur * 0.5f);
}

/// Whether a direct op can be drawn as coverage made elsewhere and then laid with its colour: a filled or stroked
/// shape or glyphs in one colour, laid over with no clip. Laying the colour through the coverage gives the pixels
/// painting it directly gives.
bool coverable(const Op& op, const Style& style, const State& s) {
    if (const auto* g = std::get_if<GlyphsOp>(&op)) {
        // Widened glyphs (darkened small text, synthetic bold) are drawn through tiles of the target's size.
        if (std::any_of(g->glyphs.begin(), g->glyphs.end(), [](const DrawnGlyph& d) { return d.widen > 0; }))
            return false;
    }
    return !std::holds_alternative<ImageOp>(op) && std::holds_alternative<Solid>(style) &&
           s.composite == Composite::SourceOver && !s.clip;
}

/// The coverage of a held-back direct op on a one-channel layer of its box. The op keeps its canvas coordinates
/// (the layer is offset instead), so its edges fall exactly where painting it directly puts them.
void make_coverage(Deferred& d) {
    d.picture = raster::new_surface(d.width, d.height, true);
    if (!d.picture) return;
    cairo_surface_set_device_offset(d.picture.get(), -d.x, -d.y);
    State st = d.state;
    st.alpha = 1;
    paint_into(d.picture.get(), d.op, Solid{Rgba{1, 1, 1, 1}}, st, Composite::SourceOver, nullptr, 1);
    cairo_surface_set_device_offset(d.picture.get(), 0, 0);
    cairo_surface_mark_dirty(d.picture.get());
}

/// Paints an op straight onto the canvas's pixels with its state's opacity, operation and clip.
void paint_direct(cairo_surface_t* image, const Op& op, const State& s, bool use_fill_style) {
    paint_into(image, op, use_fill_style ? s.fill_style : s.stroke_style, s, s.composite, s.clip.get(), s.alpha);
}

/// Lays a held-back op on the canvas's pixels: a direct op is painted, a layered one's shadow and picture drawn.
void lay_down(cairo_surface_t* image, const Deferred& d) {
    const State& s = d.state;
    if (d.covered) {
        if (!d.picture) return;
        raster::PatternPtr src =
            raster::source_of(d.use_fill_style ? s.fill_style : s.stroke_style, s.transform, s.alpha);
        if (!src) return;
        raster::CairoPtr cr(cairo_create(image));
        cairo_set_source(cr.get(), src.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        cairo_mask_surface(cr.get(), d.picture.get(), d.x, d.y);
        return;
    }
    if (d.direct) {
        paint_direct(image, d.op, s, d.use_fill_style);
        return;
    }
    if (d.shadow) {
        const auto [dx, dy] = shadow_offset(s);
        raster::composite(image, d.shadow.get(), d.x + dx, d.y + dy, s.composite, s.alpha, s.clip.get());
    }
    if (d.picture) raster::composite(image, d.picture.get(), d.x, d.y, s.composite, s.alpha, s.clip.get());
}

}  // namespace

void Canvas::run(const Op& op, bool use_fill_style) {
    if (!has_shadow(state) && state.filters.empty() && !reaches_outside(state.composite)) {
        // A picture is only lent for this call, so it is never held back.
        if (std::holds_alternative<ImageOp>(op)) flush();
        if (surface_->pending.empty()) {
            paint_direct(surface_->image.get(), op, state, use_fill_style);
            return;
        }
        // Behind layered ops still being made: it waits for them, in its place. A one-colour shape's coverage is
        // made alongside them (the outline strokes and faces of a title's glyphs), leaving only its laying here.
        Deferred d;
        d.use_fill_style = use_fill_style;
        d.direct = true;
        Box box;
        bool covered = false;
        if (coverable(op, use_fill_style ? state.fill_style : state.stroke_style, state)) {
            if (const auto t = touched(op, state, width_, height_)) {
                if (t->x1 <= t->x0 || t->y1 <= t->y0) return;
                box = *t;
                covered = true;
            }
        }
        d.op = op;
        d.state = state;
        if (covered) {
            d.covered = true;
            d.x = box.x0;
            d.y = box.y0;
            d.width = static_cast<std::uint32_t>(box.x1 - box.x0);
            d.height = static_cast<std::uint32_t>(box.y1 - box.y0);
        }
        surface_->pending.push_back(std::move(d));
    } else {
        paint_layered(op, use_fill_style);
    }
}

void Canvas::flush() const {
    auto& pending = surface_->pending;
    if (pending.empty()) return;
    cairo_surface_t* image = surface_->image.get();
    const std::size_t n = pending.size();
    if (surface_->layered < 2) {
        for (auto& d : pending) {
            if (d.covered) make_coverage(d);
            if (!d.direct) make_layers(d);
            lay_down(image, d);
        }
    } else {
        // The layers are made side by side, each taken by whichever thread is free; this thread lays the ops on
        // the canvas in their painting order as their layers become ready, making layers itself while it waits.
        // Helper threads share the claim counter and flags, not the ops: one that comes late finds no op left to
        // claim and never touches them, so nothing here waits for a thread that is not running.
        struct Claims {
            std::vector<Deferred>* jobs = nullptr;
            std::size_t n = 0;
            std::atomic<std::size_t> next{0};
            std::unique_ptr<std::atomic<bool>[]> made;
            bool make_next() {
                for (;;) {
                    const std::size_t i = next.fetch_add(1);
                    if (i >= n) return false;
                    Deferred& d = (*jobs)[i];
                    const bool layered = !d.direct || d.covered;
                    if (d.covered) make_coverage(d);
                    if (!d.direct) make_layers(d);
                    made[i].store(true, std::memory_order_release);
                    made[i].notify_all();
                    if (layered) return true;
                }
            }
        };
        const auto claims = std::make_shared<Claims>();
        claims->jobs = &pending;
        claims->n = n;
        claims->made = std::make_unique<std::atomic<bool>[]>(n);
        detail::lend_threads(surface_->layered - 1, [claims] {
            while (claims->make_next()) {
            }
        });
        for (std::size_t i = 0; i < n; ++i) {
            while (!claims->made[i].load(std::memory_order_acquire)) {
                if (!claims->make_next()) claims->made[i].wait(false, std::memory_order_acquire);
            }
            lay_down(image, pending[i]);
        }
    }
    pending.clear();
    surface_->layered = 0;
}

void Canvas::paint_layered(const Op& op, bool use_fill_style) {
    const bool shadow = has_shadow(state);
    const float shadow_sigma = state.shadow_blur * 0.5f;
    const auto [dx, dy] = shadow_offset(state);
    // A filtered or shadowed op that leaves the rest of the canvas alone is drawn on a layer the size of what it
    // touches (with room for the shadow's blur): a shadowed glyph of a title costs its own box, not the whole canvas.
    if (!reaches_outside(state.composite)) {
        auto box = touched(op, state, width_, height_);
        if (box && (box->x1 <= box->x0 || box->y1 <= box->y0)) return;
        if (box && shadow && std::isfinite(shadow_sigma)) {
            // The blur reads and writes this far around what is visible; past the canvas it sees nothing.
            const double reach = std::ceil(3.0 * std::max(static_cast<double>(shadow_sigma), 0.0)) + 2;
            const auto grown = [&](int v, double by, std::uint32_t limit) {
                return static_cast<int>(std::clamp(v + by, 0.0, static_cast<double>(limit)));
            };
            box = Box{grown(box->x0, -reach, width_), grown(box->y0, -reach, height_), grown(box->x1, reach, width_),
                      grown(box->y1, reach, height_)};
        } else if (shadow) {
            box.reset();
        }
        if (box) {
            auto [shifted, st] = moved_by(op, state, -box->x0, -box->y0);
            Deferred d;
            d.op = std::move(shifted);
            d.state = std::move(st);
            d.use_fill_style = use_fill_style;
            d.x = box->x0;
            d.y = box->y0;
            d.width = static_cast<std::uint32_t>(box->x1 - box->x0);
            d.height = static_cast<std::uint32_t>(box->y1 - box->y0);
            if (std::holds_alternative<ImageOp>(op)) {
                // The picture is only lent for this call: its layer is made and laid down now.
                flush();
                make_layers(d);
                lay_down(surface_->image.get(), d);
                return;
            }
            // Held back, so that the layers of the next ops can be made alongside; a batch is bounded.
            surface_->pending.push_back(std::move(d));
            if (++surface_->layered >= MAX_BATCH) flush();
            return;
        }
    }
    flush();
    raster::SurfacePtr layer = raster::new_surface(width_, height_);
    if (!layer) {
        return;
    }
    paint_into(layer.get(), op, use_fill_style ? state.fill_style : state.stroke_style, state, Composite::SourceOver,
               nullptr, 1);
    if (!state.filters.empty()) {
        filter::apply_filters(raster::pixels_of(layer.get()), state.filters);
        cairo_surface_mark_dirty(layer.get());
    }
    if (shadow) {
        // The shadow is gathered on a canvas-sized layer first so that an operation reaching outside its source
        // applies once to the whole shadow.
        raster::SurfacePtr picture = shadow_picture(layer.get(), state.shadow_color, shadow_sigma);
        raster::SurfacePtr moved = raster::new_surface(width_, height_);
        if (picture && moved) {
            raster::composite(moved.get(), picture.get(), dx, dy, Composite::SourceOver, 1, nullptr);
            raster::composite(surface_->image.get(), moved.get(), 0, 0, state.composite, state.alpha, state.clip.get());
        }
    }
    raster::composite(surface_->image.get(), layer.get(), 0, 0, state.composite, state.alpha, state.clip.get());
}

void Canvas::fill_rule(FillRule rule) {
    if (!usable(path_.path)) {
        return;
    }
    run(FillOp{path_.path, rule}, true);
}

void Canvas::stroke() {
    if (!usable(path_.path)) {
        return;
    }
    bool ok = false;
    Affine inv = raster::inverse(state.transform, &ok);
    if (!ok) {
        return;
    }
    Path user = mapped(path_.path, inv);
    if (!user.finite_bounds()) {
        return;
    }
    run(StrokeOp{std::move(user)}, false);
}

void Canvas::fill_rect(double x, double y, double w, double h) {
    CurrentPath kept = std::move(path_);
    path_ = CurrentPath{};
    rect(x, y, w, h);
    fill_rule(FillRule::NonZero);
    path_ = std::move(kept);
}

void Canvas::stroke_rect(double x, double y, double w, double h) {
    CurrentPath kept = std::move(path_);
    path_ = CurrentPath{};
    rect(x, y, w, h);
    stroke();
    path_ = std::move(kept);
}

void Canvas::clip_rule(FillRule rule) {
    auto mask = std::make_shared<Mask>();
    mask->width = width_;
    mask->height = height_;
    mask->stride = static_cast<std::uint32_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(width_)));
    if (!usable(path_.path)) {
        mask->data.assign(std::size_t{mask->stride} * height_, 0);
        state.clip = std::move(mask);
        return;
    }
    if (state.clip) {
        mask->data = state.clip->data;
    } else {
        mask->data.assign(std::size_t{mask->stride} * height_, 0);
    }
    {
        raster::SurfacePtr view = raster::mask_view(*mask);
        raster::CairoPtr cr(cairo_create(view.get()));
        raster::append(cr.get(), path_.path);
        cairo_set_fill_rule(cr.get(), rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        // Intersecting keeps the old coverage only inside the path; a first clip is the path's coverage.
        cairo_set_operator(cr.get(), state.clip ? CAIRO_OPERATOR_IN : CAIRO_OPERATOR_OVER);
        cairo_fill(cr.get());
        cairo_surface_flush(view.get());
    }
    state.clip = std::move(mask);
}

namespace {

/// The op that draws a picture's top-left corner at user (x, y): nearest-pixel sampling when it lands on whole
/// pixels at identity scale, else bilinear as the state's smoothing says.
ImageOp picture_op(const Pixmap* image, const State& s, double x, double y) {
    Affine t = s.transform.translate(x, y);
    auto whole = [](double v) { return std::floor(v) == v; };
    bool placed = std::fabs(t.c) < 1e-9 && std::fabs(t.b) < 1e-9 && std::fabs(t.a - 1) < 1e-9 &&
                  std::fabs(t.d - 1) < 1e-9 && whole(t.e) && whole(t.f);
    ImageOp op;
    op.image = image;
    op.transform = {static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                    static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f)};
    op.smooth = s.smoothing && !placed;
    return op;
}

}  // namespace

void Canvas::draw_pixmap(const Pixmap& image, double x, double y) { run(picture_op(&image, state, x, y), true); }

void Canvas::draw_canvas(const Canvas& source, double x, double y) {
    const bool plain = !has_shadow(state) && state.filters.empty() && !reaches_outside(state.composite) &&
                       state.alpha >= 1 && &source != this;
    if (!plain) {
        draw_pixmap(source.pixmap(), x, y);
        return;
    }
    // Drawn straight from the source's own pixels: the copy `pixmap` would make holds the same bytes.
    source.flush();
    flush();
    const ImageOp op = picture_op(nullptr, state, x, y);
    paint_picture(surface_->image.get(), source.surface_->image.get(), op.transform, op.smooth, state.composite,
                  state.clip.get());
}

void Canvas::draw_pixmap_part(const Pixmap& image, double sx, double sy, double sw, double sh, double dx, double dy,
                              double dw, double dh) {
    double w = std::max(std::round(sw), 1.0);
    double h = std::max(std::round(sh), 1.0);
    constexpr double LIMIT = 536870912.0;  // 2^29
    if (!(w < LIMIT) || !(h < LIMIT) || w * h * 4 > static_cast<double>(MAX_AREA) * 4) {
        return;
    }
    Pixmap part;
    part.width = static_cast<std::uint32_t>(w);
    part.height = static_cast<std::uint32_t>(h);
    part.data.assign(std::size_t{part.width} * part.height * 4, 0);
    auto ox = static_cast<std::int64_t>(std::floor(std::isnan(sx) ? 0.0 : std::max(sx, 0.0)));
    auto oy = static_cast<std::int64_t>(std::floor(std::isnan(sy) ? 0.0 : std::max(sy, 0.0)));
    for (std::uint32_t y = 0; y < part.height; ++y) {
        std::int64_t syy = oy + y;
        if (syy >= image.height) {
            break;
        }
        for (std::uint32_t x = 0; x < part.width; ++x) {
            std::int64_t sxx = ox + x;
            if (sxx >= image.width) {
                break;
            }
            const std::uint8_t* s = image.data.data() + (static_cast<std::size_t>(syy) * image.width + sxx) * 4;
            std::copy(s, s + 4, part.data.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * part.width + x) * 4));
        }
    }
    Affine kept = state.transform;
    translate(dx, dy);
    scale(dw / sw, dh / sh);
    draw_pixmap(part, 0, 0);
    state.transform = kept;
}

}  // namespace kavro_text::canvas

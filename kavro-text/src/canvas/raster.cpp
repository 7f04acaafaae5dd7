#include "canvas/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavro_text::canvas::raster {

SurfacePtr new_surface(std::uint32_t w, std::uint32_t h, bool alpha_only) {
    SurfacePtr s(cairo_image_surface_create(alpha_only ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                            static_cast<int>(h)));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return s;
}

filter::Pixels pixels_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    filter::Pixels p;
    p.data = cairo_image_surface_get_data(s);
    p.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(s));
    p.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(s));
    // ARGB32 is one native-endian word: B, G, R, A in memory on little-endian machines.
    p.red = 2;
    p.green = 1;
    p.blue = 0;
    p.alpha = 3;
    return p;
}

void swap_red_blue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
    // One word a pixel: bytes 0 and 2 trade places, green and alpha stay. Four pixels at a time, then the rest.
    using U4 = std::uint32_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        U4 v;
        std::memcpy(&v, from + i * 4, sizeof v);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(to + i * 4, &v, sizeof v);
    }
    for (; i < pixels; ++i) {
        std::uint32_t v;
        std::memcpy(&v, from + i * 4, 4);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(to + i * 4, &v, 4);
    }
}

SurfacePtr surface_of(const Pixmap& image, float opacity) {
    SurfacePtr s = new_surface(std::max(image.width, 1u), std::max(image.height, 1u));
    if (!s || image.data.size() < std::size_t{image.width} * image.height * 4) {
        return s;
    }
    cairo_surface_flush(s.get());
    std::uint8_t* d = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (o >= 1 && stride == static_cast<int>(image.width * 4)) {
        swap_red_blue(image.data.data(), d, std::size_t{image.width} * image.height);
        cairo_surface_mark_dirty(s.get());
        return s;
    }
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.data.data() + std::size_t{y} * image.width * 4;
        std::uint8_t* dst = d + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = src + x * 4;
            std::uint8_t* q = dst + x * 4;
            if (o >= 1) {
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                q[3] = p[3];
            } else {
                q[0] = static_cast<std::uint8_t>(std::lround(p[2] * o));
                q[1] = static_cast<std::uint8_t>(std::lround(p[1] * o));
                q[2] = static_cast<std::uint8_t>(std::lround(p[0] * o));
                q[3] = static_cast<std::uint8_t>(std::lround(p[3] * o));
            }
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

SurfacePtr mask_view(const Mask& mask) {
    return SurfacePtr(cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(mask.data.data()), CAIRO_FORMAT_A8,
                                                          static_cast<int>(mask.width), static_cast<int>(mask.height),
                                                          static_cast<int>(mask.stride)));
}

SurfacePtr copy_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s);
    int h = cairo_image_surface_get_height(s);
    auto format = cairo_image_surface_get_format(s);
    SurfacePtr c(cairo_image_surface_create(format, w, h));
    if (cairo_surface_status(c.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    cairo_surface_flush(c.get());
    std::memcpy(cairo_image_surface_get_data(c.get()), cairo_image_surface_get_data(s),
                static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * static_cast<std::size_t>(h));
    cairo_surface_mark_dirty(c.get());
    return c;
}

filter::Plane plane_of(cairo_surface_t* s) {
    cairo_surface_flush(s);
    filter::Plane p;
    p.data = cairo_image_surface_get_data(s);
    p.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(s));
    p.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(s));
    p.stride = static_cast<std::uint32_t>(cairo_image_surface_get_stride(s));
    return p;
}

SurfacePtr tinted(cairo_surface_t* coverage, Rgba color) {
    const filter::Plane from = plane_of(coverage);
    SurfacePtr out = new_surface(from.width, from.height);
    if (!out) {
        return nullptr;
    }
    const Rgba k = clean(color, 1);
    const filter::Pixels to = pixels_of(out.get());
    for (std::uint32_t y = 0; y < from.height; ++y) {
        const std::uint8_t* a = from.data + std::size_t{y} * from.stride;
        std::uint8_t* q = to.data + std::size_t{y} * to.width * 4;
        for (std::uint32_t x = 0; x < from.width; ++x, q += 4) {
            const float v = a[x];
            if (v == 0) {
                continue;
            }
            // Rounded half up, which is half away from zero for these values; never above the alpha.
            q[to.red] = static_cast<std::uint8_t>(k.r * v + 0.5f);
            q[to.green] = static_cast<std::uint8_t>(k.g * v + 0.5f);
            q[to.blue] = static_cast<std::uint8_t>(k.b * v + 0.5f);
            q[to.alpha] = a[x];
        }
    }
    cairo_surface_mark_dirty(out.get());
    return out;
}

void append(cairo_t* cr, const Path& path) {
    std::size_t k = 0;
    Point current{0, 0};
    for (Verb v : path.verbs) {
        switch (v) {
            case Verb::Move:
                current = path.points[k++];
                cairo_move_to(cr, current.x, current.y);
                break;
            case Verb::Line:
                current = path.points[k++];
                cairo_line_to(cr, current.x, current.y);
                break;
            case Verb::Quad: {
                Point c = path.points[k++];
                Point p = path.points[k++];
                double c1x = current.x + 2.0 / 3.0 * (c.x - current.x), c1y = current.y + 2.0 / 3.0 * (c.y - current.y);
                double c2x = p.x + 2.0 / 3.0 * (c.x - p.x), c2y = p.y + 2.0 / 3.0 * (c.y - p.y);
                if (!cairo_has_current_point(cr)) {
                    cairo_move_to(cr, current.x, current.y);
                }
                cairo_curve_to(cr, c1x, c1y, c2x, c2y, p.x, p.y);
                current = p;
                break;
            }
            case Verb::Cubic: {
                Point c1 = path.points[k++];
                Point c2 = path.points[k++];
                Point p = path.points[k++];
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
                current = p;
                break;
            }
            case Verb::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

cairo_operator_t operator_of(Composite c) {
    switch (c) {
        case Composite::Clear:
            return CAIRO_OPERATOR_CLEAR;
        case Composite::Copy:
            return CAIRO_OPERATOR_SOURCE;
        case Composite::Destination:
            return CAIRO_OPERATOR_DEST;
        case Composite::SourceOver:
            return CAIRO_OPERATOR_OVER;
        case Composite::DestinationOver:
            return CAIRO_OPERATOR_DEST_OVER;
        case Composite::SourceIn:
            return CAIRO_OPERATOR_IN;
        case Composite::DestinationIn:
            return CAIRO_OPERATOR_DEST_IN;
        case Composite::SourceOut:
            return CAIRO_OPERATOR_OUT;
        case Composite::DestinationOut:
            return CAIRO_OPERATOR_DEST_OUT;
        case Composite::SourceAtop:
            return CAIRO_OPERATOR_ATOP;
        case Composite::DestinationAtop:
            return CAIRO_OPERATOR_DEST_ATOP;
        case Composite::Xor:
            return CAIRO_OPERATOR_XOR;
        case Composite::Lighter:
            return CAIRO_OPERATOR_ADD;
        case Composite::Modulate:
            return CAIRO_OPERATOR_OVER;  // done by hand in `composite`
        case Composite::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case Composite::Overlay:
            return CAIRO_OPERATOR_OVERLAY;
        case Composite::Darken:
            return CAIRO_OPERATOR_DARKEN;
        case Composite::Lighten:
            return CAIRO_OPERATOR_LIGHTEN;
        case Composite::ColorDodge:
            return CAIRO_OPERATOR_COLOR_DODGE;
        case Composite::ColorBurn:
            return CAIRO_OPERATOR_COLOR_BURN;
        case Composite::HardLight:
            return CAIRO_OPERATOR_HARD_LIGHT;
        case Composite::SoftLight:
            return CAIRO_OPERATOR_SOFT_LIGHT;
        case Composite::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case Composite::Exclusion:
            return CAIRO_OPERATOR_EXCLUSION;
        case Composite::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case Composite::Hue:
            return CAIRO_OPERATOR_HSL_HUE;
        case Composite::Saturation:
            return CAIRO_OPERATOR_HSL_SATURATION;
        case Composite::Color:
            return CAIRO_OPERATOR_HSL_COLOR;
        case Composite::Luminosity:
            return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
    return CAIRO_OPERATOR_OVER;
}

Affine inverse(const Affine& m, bool* ok) {
    double det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
        *ok = false;
        return {};
    }
    *ok = true;
    Affine r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    r.e = -(r.a * m.e + r.c * m.f);
    r.f = -(r.b * m.e + r.d * m.f);
    return r;
}

Rgba clean(Rgba c, float opacity) {
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a)) {
        return {0, 0, 0, 0};
    }
    auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    float o = std::isnan(opacity) ? 0.0f : opacity;
    return {cl(c.r), cl(c.g), cl(c.b), cl(cl(c.a) * o)};
}

namespace {

PatternPtr solid(Rgba c, float opacity) {
    Rgba k = clean(c, opacity);
    return PatternPtr(cairo_pattern_create_rgba(k.r, k.g, k.b, k.a));
}

bool with_stops(cairo_pattern_t* p, const std::vector<Stop>& stops, float opacity, const Affine& transform) {
    for (const auto& [offset, color] : stops) {
        double off = std::isfinite(offset) ? std::clamp(offset, 0.0f, 1.0f) : 0.0;
        Rgba k = clean(color, opacity);
        cairo_pattern_add_color_stop_rgba(p, off, k.r, k.g, k.b, k.a);
    }
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    bool ok = false;
    Affine inv = inverse(transform, &ok);
    if (!ok) {
        return false;
    }
    cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
    cairo_pattern_set_matrix(p, &m);
    return cairo_pattern_status(p) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

PatternPtr source_of(const Style& style, const Affine& transform, float opacity) {
    if (const auto* s = std::get_if<Solid>(&style)) {
        return solid(s->color, opacity);
    }
    if (const auto* l = std::get_if<Linear>(&style)) {
        if (l->stops.empty()) {
            return nullptr;
        }
        if (l->stops.size() == 1 || (l->x0 == l->x1 && l->y0 == l->y1)) {
            return solid(l->stops.back().second, opacity);
        }
        PatternPtr p(cairo_pattern_create_linear(l->x0, l->y0, l->x1, l->y1));
        return with_stops(p.get(), l->stops, opacity, transform) ? std::move(p) : nullptr;
    }
    if (const auto* r = std::get_if<Radial>(&style)) {
        if (r->stops.empty()) {
            return nullptr;
        }
        if (r->stops.size() == 1) {
            return solid(r->stops.back().second, opacity);
        }
        PatternPtr p(cairo_pattern_create_radial(r->x0, r->y0, 0, r->x1, r->y1, std::max(0.0f, r->r)));
        return with_stops(p.get(), r->stops, opacity, transform) ? std::move(p) : nullptr;
    }
    const auto& pat = std::get<Pattern>(style);
    if (!pat.image || pat.image->width == 0 || pat.image->height == 0) {
        return nullptr;
    }
    SurfacePtr img = surface_of(*pat.image, opacity);
    if (!img) {
        return nullptr;
    }
    const Affine& t = transform;
    const Affine& q = pat.transform;
    Affine full{t.a * q.a + t.c * q.b, t.b * q.a + t.d * q.b,       t.a * q.c + t.c * q.d,
                t.b * q.c + t.d * q.d, t.a * q.e + t.c * q.f + t.e, t.b * q.e + t.d * q.f + t.f};
    bool ok = false;
    Affine inv = inverse(full, &ok);
    if (!ok) {
        return nullptr;
    }
    PatternPtr p(cairo_pattern_create_for_surface(img.get()));
    cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p.get(), CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m{inv.a, inv.b, inv.c, inv.d, inv.e, inv.f};
    cairo_pattern_set_matrix(p.get(), &m);
    return p;
}

namespace {

/// d ← d·L + d·(1 − L.alpha), per premultiplied channel: the source multiplies what lies under it, and where
/// the source is partly covered the rest of the destination shows through.
void modulate(cairo_surface_t* target, cairo_surface_t* src, int x0, int y0, float opacity, const Mask* mask) {
    cairo_surface_flush(target);
    cairo_surface_flush(src);
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
    int ts = cairo_image_surface_get_stride(target), ss = cairo_image_surface_get_stride(src);
    std::uint8_t* td = cairo_image_surface_get_data(target);
    const std::uint8_t* sd = cairo_image_surface_get_data(src);
    float o = std::clamp(std::isnan(opacity) ? 0.0f : opacity, 0.0f, 1.0f);
    for (int y = std::max(0, y0); y < std::min(th, y0 + sh); ++y) {
        for (int x = std::max(0, x0); x < std::min(tw, x0 + sw); ++x) {
            float m = o;
            if (mask) {
                m *= mask->data[static_cast<std::size_t>(y) * mask->stride + static_cast<std::size_t>(x)] / 255.0f;
            }
            const std::uint8_t* l = sd + (y - y0) * ss + (x - x0) * 4;
            std::uint8_t* d = td + y * ts + x * 4;
            float la = l[3] / 255.0f * m;
            for (int c = 0; c < 4; ++c) {
                float lc = l[c] / 255.0f * m;
                float v = d[c] * lc + d[c] * (1 - la);
                d[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    cairo_surface_mark_dirty(target);
}

}  // namespace

void composite(cairo_surface_t* target, cairo_surface_t* src, double x, double y, Composite op, float opacity,
               const Mask* mask) {
    if (op == Composite::Modulate) {
        modulate(target, src, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), opacity, mask);
        return;
    }
    if (op == Composite::Destination) {
        return;
    }
    // Clearing where a picture lies is removing the destination by the picture's coverage.
    cairo_operator_t cop = op == Composite::Clear ? CAIRO_OPERATOR_DEST_OUT : operator_of(op);
    double o = std::clamp(std::isnan(opacity) ? 0.0 : static_cast<double>(opacity), 0.0, 1.0);
    int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
    if (reaches_outside(op) && mask) {
        // Compose onto a copy with no mask, then take the copy into the target through the mask: pixels outside
        // the mask keep their colour even for operations that clear what the picture does not cover.
        SurfacePtr tmp = copy_of(target);
        if (!tmp) {
            return;
        }
        CairoPtr tcr(cairo_create(tmp.get()));
        cairo_set_source_surface(tcr.get(), src, x, y);
        cairo_pattern_set_filter(cairo_get_source(tcr.get()), CAIRO_FILTER_NEAREST);
        cairo_set_operator(tcr.get(), cop);
        cairo_paint_with_alpha(tcr.get(), o);
        tcr.reset();
        CairoPtr cr(cairo_create(target));
        cairo_set_source_surface(cr.get(), tmp.get(), 0, 0);
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        SurfacePtr m = mask_view(*mask);
        cairo_mask_surface(cr.get(), m.get(), 0, 0);
        return;
    }
    CairoPtr cr(cairo_create(target));
    if (!reaches_outside(op)) {
        cairo_rectangle(cr.get(), x, y, sw, sh);
        cairo_clip(cr.get());
    }
    if (mask && o < 1) {
        cairo_push_group(cr.get());
        cairo_set_source_surface(cr.get(), src, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr.get(), o);
        cairo_pop_group_to_source(cr.get());
    } else {
        cairo_set_source_surface(cr.get(), src, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    }
    cairo_set_operator(cr.get(), cop);
    if (mask) {
        SurfacePtr m = mask_view(*mask);
        cairo_mask_surface(cr.get(), m.get(), 0, 0);
    } else {
        cairo_paint_with_alpha(cr.get(), o);
    }
}

}  // namespace kavro_text::canvas::raster

#include "canvas/draw.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::canvas::draw {

void shape(cairo_surface_t* target, cairo_pattern_t* source, Composite op, const Mask* mask, const Build& build) {
    if (op == Composite::Destination) {
        return;
    }
    if (!mask && op != Composite::Modulate) {
        raster::CairoPtr cr(cairo_create(target));
        cairo_set_source(cr.get(), source);
        cairo_set_operator(cr.get(), raster::operator_of(op));
        Kind k = build(cr.get());
        k == Kind::Fill ? cairo_fill(cr.get()) : cairo_stroke(cr.get());
        return;
    }
    // The device box the shape reaches, cut to the target.
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    double x0, y0, x1, y1;
    {
        raster::CairoPtr probe(cairo_create(target));
        Kind k = build(probe.get());
        k == Kind::Fill ? cairo_fill_extents(probe.get(), &x0, &y0, &x1, &y1)
                        : cairo_stroke_extents(probe.get(), &x0, &y0, &x1, &y1);
        double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(probe.get(), &xs[i], &ys[i]);
        }
        x0 = *std::min_element(xs, xs + 4) - 1;
        x1 = *std::max_element(xs, xs + 4) + 1;
        y0 = *std::min_element(ys, ys + 4) - 1;
        y1 = *std::max_element(ys, ys + 4) + 1;
    }
    int bx0 = static_cast<int>(std::clamp(std::floor(x0), 0.0, static_cast<double>(tw)));
    int by0 = static_cast<int>(std::clamp(std::floor(y0), 0.0, static_cast<double>(th)));
    int bx1 = static_cast<int>(std::clamp(std::ceil(x1), 0.0, static_cast<double>(tw)));
    int by1 = static_cast<int>(std::clamp(std::ceil(y1), 0.0, static_cast<double>(th)));
    if (bx1 <= bx0 || by1 <= by0) {
        return;
    }
    raster::SurfacePtr tile =
        raster::new_surface(static_cast<std::uint32_t>(bx1 - bx0), static_cast<std::uint32_t>(by1 - by0));
    if (!tile) {
        return;
    }
    {
        raster::CairoPtr cr(cairo_create(tile.get()));
        cairo_translate(cr.get(), -bx0, -by0);
        if (op == Composite::Clear) {
            cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);  // clearing takes the coverage alone
        } else {
            cairo_set_source(cr.get(), source);
        }
        Kind k = build(cr.get());
        k == Kind::Fill ? cairo_fill(cr.get()) : cairo_stroke(cr.get());
    }
    raster::composite(target, tile.get(), bx0, by0, op, 1, mask);
}

namespace {

void widened(cairo_surface_t* target, const DrawnGlyph& g, cairo_pattern_t* source, Composite op, const Mask* mask) {
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    Bounds b = g.path.bounds();
    double m = std::ceil(g.widen) + 2;
    int x0 = static_cast<int>(std::max(std::floor(b.left - m), 0.0));
    int y0 = static_cast<int>(std::max(std::floor(b.top - m), 0.0));
    int x1 = static_cast<int>(std::min(std::ceil(b.right + m), static_cast<double>(tw)));
    int y1 = static_cast<int>(std::min(std::ceil(b.bottom + m), static_cast<double>(th)));
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    auto w = static_cast<std::uint32_t>(x1 - x0), h = static_cast<std::uint32_t>(y1 - y0);
    raster::SurfacePtr fill = raster::new_surface(w, h, true);
    raster::SurfacePtr line = raster::new_surface(w, h, true);
    raster::SurfacePtr tile = raster::new_surface(w, h);
    if (!fill || !line || !tile) {
        return;
    }
    {
        raster::CairoPtr cr(cairo_create(fill.get()));
        cairo_translate(cr.get(), -x0, -y0);
        raster::append(cr.get(), g.path);
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr.get());
    }
    {
        raster::CairoPtr cr(cairo_create(line.get()));
        cairo_translate(cr.get(), -x0, -y0);
        raster::append(cr.get(), g.path);
        cairo_set_line_width(cr.get(), 2.0 * g.widen);
        cairo_set_miter_limit(cr.get(), 4);
        cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr.get());
    }
    cairo_surface_flush(fill.get());
    cairo_surface_flush(line.get());
    std::uint8_t* f = cairo_image_surface_get_data(fill.get());
    const std::uint8_t* s = cairo_image_surface_get_data(line.get());
    int stride = cairo_image_surface_get_stride(fill.get());
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x;
            unsigned a = f[i], c = s[i];
            f[i] = static_cast<std::uint8_t>(a + c - (a * c + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(fill.get());
    {
        raster::CairoPtr cr(cairo_create(tile.get()));
        cairo_translate(cr.get(), -x0, -y0);
        cairo_set_source(cr.get(), source);
        cairo_mask_surface(cr.get(), fill.get(), x0, y0);
    }
    raster::composite(target, tile.get(), x0, y0, op, 1, mask);
}

}  // namespace

void glyphs(cairo_surface_t* target, const std::vector<DrawnGlyph>& glyphs, cairo_pattern_t* source, Composite op,
            const Mask* mask) {
    for (const DrawnGlyph& g : glyphs) {
        if (g.widen <= 0) {
            shape(target, source, op, mask, [&](cairo_t* cr) {
                raster::append(cr, g.path);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                return Kind::Fill;
            });
        } else {
            widened(target, g, source, op, mask);
        }
    }
}

}  // namespace kavro_text::canvas::draw

// The patterns a style paints with, and compositing one surface onto another through an operator, an opacity
// and a mask.
#include "canvas/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavro_text::canvas::raster {

namespace {

PatternPtr solid(Rgba c, float opacity) {
    Rgba k = clean(c, opacity);
    return PatternPtr(cairo_pattern_create_rgba(k.r, k.g, k.b, k.a));
}

// Finishes a linear or radial gradient; false tells source_of to drop it. Infinite and NaN offsets
// become 0. Cairo keeps errors inside the pattern, so the one status check at the end also catches
// a failed creation or stop.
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
    // A Cairo pattern matrix leads from the drawing space to the pattern's space, the opposite way
    // to transform, hence the inverse.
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
        // One stop, or a line of zero length, has no direction to blend along, so the last stop's
        // colour fills everything. This path needs no inverse and therefore works with a singular
        // transform too.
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
        // The gradient runs from a circle of radius 0 at (x0, y0) to one of radius r at (x1, y1).
        // A negative or NaN radius becomes 0, because std::max keeps its first argument when the
        // comparison fails.
        PatternPtr p(cairo_pattern_create_radial(r->x0, r->y0, 0, r->x1, r->y1, std::max(0.0f, r->r)));
        return with_stops(p.get(), r->stops, opacity, transform) ? std::move(p) : nullptr;
    }
    const auto& pat = std::get<Pattern>(style);
    if (!pat.image || pat.image->width == 0 || pat.image->height == 0) {
        return nullptr;
    }
    // Opacity is multiplied into the pixels here, since a surface pattern has no alpha of its own.
    SurfacePtr img = surface_of(*pat.image, opacity);
    if (!img) {
        return nullptr;
    }
    const Affine& t = transform;
    const Affine& q = pat.transform;
    // The product applies the pattern's transform first and the canvas's second. With q moving by
    // 5 and t scaling by 2, full.e is 10, so the picture's origin lands at device 10.
    Affine full{t.a * q.a + t.c * q.b, t.b * q.a + t.d * q.b,       t.a * q.c + t.c * q.d,
                t.b * q.c + t.d * q.d, t.a * q.e + t.c * q.f + t.e, t.b * q.e + t.d * q.f + t.f};
    bool ok = false;
    Affine inv = inverse(full, &ok);
    if (!ok) {
        return nullptr;
    }
    // The pattern takes its own reference to the surface, so img may be released when this
    // function returns.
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
    // Both loops cover only the overlap of source and target. With x0 = -3 they start at target
    // column 0, which reads source column 3. The mask is indexed by target position.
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
                // Target 200 under an opaque source value of 128 becomes 100; at a combined
                // opacity and mask of 0.5 it becomes 150. In the alpha channel lc equals la, so
                // the target's alpha is kept, and a transparent source changes nothing. Both
                // surfaces share one channel order, so no exchange is needed.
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
        // floor, not a bare cast, so that -0.5 goes to pixel -1 as other fractions go down; the
        // cast alone would give 0.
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
        // Ends drawing on the copy before it serves as a source.
        tcr.reset();
        CairoPtr cr(cairo_create(target));
        cairo_set_source_surface(cr.get(), tmp.get(), 0, 0);
        // With the source operator, Cairo blends by the mask: coverage 0 keeps the target's pixel,
        // 255 takes the copy's, and values between mix the two. Opacity is already in the copy.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        SurfacePtr m = mask_view(*mask);
        cairo_mask_surface(cr.get(), m.get(), 0, 0);
        return;
    }
    CairoPtr cr(cairo_create(target));
    // Operations that reach outside stay unclipped, because they must also change target pixels
    // the picture does not cover.
    if (!reaches_outside(op)) {
        cairo_rectangle(cr.get(), x, y, sw, sh);
        cairo_clip(cr.get());
    }
    // cairo_mask_surface takes no opacity, so the picture is first painted at that opacity into a
    // temporary group, which then becomes the source. At full opacity the picture is used
    // directly.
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
    // Set after the group is filled, so the group itself is painted with Cairo's default over
    // operator and cop applies only to the target.
    cairo_set_operator(cr.get(), cop);
    if (mask) {
        SurfacePtr m = mask_view(*mask);
        cairo_mask_surface(cr.get(), m.get(), 0, 0);
    } else {
        // Without a mask the opacity has not been applied yet, so it goes in here; the masked
        // branch must not apply it a second time.
        cairo_paint_with_alpha(cr.get(), o);
    }
}

}  // namespace kavro_text::canvas::raster

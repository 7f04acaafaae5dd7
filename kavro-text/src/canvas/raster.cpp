/*
 * Creates and copies Cairo image surfaces, opens their bytes to direct pixel work, and translates
 * the canvas's paths, operators, matrices and colours into the form Cairo takes. Pictures enter
 * through surface_of, which reorders their channels and applies opacity, while masks are wrapped
 * in place without a copy. Code that touches surface bytes directly follows one order: flush so
 * that pending drawing reaches memory, read or write, then mark the surface dirty after writing.
 * Surfaces made here are owned by the returned handle, but the pixel and plane views only borrow,
 * so the surface must outlive them.
 */
#include "canvas/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kavro_text::canvas::raster {

SurfacePtr new_surface(std::uint32_t w, std::uint32_t h, bool alpha_only) {
    SurfacePtr s(cairo_image_surface_create(alpha_only ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, static_cast<int>(w),
                                            static_cast<int>(h)));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked for and turned into the null that callers test.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return s;
}

// The view carries no stride, so users such as tinted step rows by width * 4; that matches Cairo's
// own ARGB32 surfaces, whose rows have no padding.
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
    // Each block is loaded whole before it is stored, so from and to may be the same buffer.
    // memcpy keeps the access valid for unaligned pointers. Six pixels take one round here and two
    // in the loop below.
    for (; i + 4 <= pixels; i += 4) {
        U4 v;
        std::memcpy(&v, from + i * 4, sizeof v);
        // The word 0xAABBCCDD becomes 0xAADDCCBB: the first mask keeps AA and CC, and the two
        // shifts exchange BB and DD.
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
    // An empty picture still gets a 1 by 1 transparent surface, so null means only that Cairo
    // refused. A picture with fewer bytes than its size calls for also comes back transparent,
    // without its data being read.
    SurfacePtr s = new_surface(std::max(image.width, 1u), std::max(image.height, 1u));
    if (!s || image.data.size() < std::size_t{image.width} * image.height * 4) {
        return s;
    }
    cairo_surface_flush(s.get());
    std::uint8_t* d = cairo_image_surface_get_data(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    // A NaN opacity counts as 0, since clamp would let the NaN through.
    float o = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    // The whole picture can be exchanged as one run only when rows are packed without padding and
    // no scaling is needed; otherwise each row is placed by the surface's stride.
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
                // Colours are premultiplied, so they shrink together with alpha: at opacity 0.5,
                // red 100 with alpha 200 becomes 50 with 100. Scaling alpha alone would leave
                // colours larger than their alpha.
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

// Cairo's call takes a writable pointer, hence the cast; the view must be used only as a source or
// mask. The bytes stay in the Mask, which has to outlive the surface. Cairo rejects a stride that
// is not a multiple of 4.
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
    // A single copy of all rows relies on both strides being equal, which holds when the source
    // has the stride Cairo picks for its format and width.
    std::memcpy(cairo_image_surface_get_data(c.get()), cairo_image_surface_get_data(s),
                static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * static_cast<std::size_t>(h));
    cairo_surface_mark_dirty(c.get());
    return c;
}

// Unlike pixels_of, the stride is passed on, because A8 rows are padded to a multiple of 4 bytes:
// a width of 5 has a stride of 8.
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
            // Pixels without coverage can be skipped because a new surface starts out as all zero
            // bytes.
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
    // Tracks the pen in path coordinates, since raising a quadratic needs its start point. Close
    // does not change it; paths built by the canvas have a Move before the next segment.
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
                // The cubic's handles lie two thirds of the way from each end to the control
                // point. A curve from (0, 0) by (3, 6) to (6, 0) gets handles (2, 4) and (4, 4).
                double c1x = current.x + 2.0 / 3.0 * (c.x - current.x), c1y = current.y + 2.0 / 3.0 * (c.y - current.y);
                double c2x = p.x + 2.0 / 3.0 * (c.x - p.x), c2y = p.y + 2.0 / 3.0 * (c.y - p.y);
                // Without a current point, Cairo would start the curve at its first handle, not at
                // the tracked position.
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

// Composite::Clear is replaced before this mapping when it reaches composite, and Destination
// returns early there. The return after the switch covers values outside the enumeration.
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
    // A determinant this small counts as not invertible: a scale of 1e-7 on both axes gives 1e-14
    // and is refused. The caller must check ok, because the returned default matrix is not an
    // inverse.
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
    // The translation uses the inverted linear part, so it comes last. With scale 2 and e = 10,
    // r.a is 0.5 and r.e is -5, which takes device 30 back to 10.
    r.e = -(r.a * m.e + r.c * m.f);
    r.f = -(r.b * m.e + r.d * m.f);
    return r;
}

Rgba clean(Rgba c, float opacity) {
    // Clamping does not remove NaN, so it is tested first.
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a)) {
        return {0, 0, 0, 0};
    }
    auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    float o = std::isnan(opacity) ? 0.0f : opacity;
    // Alpha is clamped before the multiplication, so 4 at opacity 0.5 gives 0.5 and not 1; the
    // outer clamp handles an opacity outside 0 to 1. Colours stay unpremultiplied, as Cairo's
    // colour calls expect.
    return {cl(c.r), cl(c.g), cl(c.b), cl(cl(c.a) * o)};
}

}  // namespace kavro_text::canvas::raster

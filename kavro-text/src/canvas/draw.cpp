/*
 * Paints shapes and glyph outlines onto a Cairo image surface. Where Cairo can apply the operation
 * by itself, the source is painted straight onto the target; otherwise the drawing goes to a tile
 * that raster::composite then blends in with the operation and mask. Glyphs with a positive
 * widening are drawn through an 8-bit coverage, kept in a process-wide cache under a mutex when
 * the glyph lies wholly inside the target. The others are filled as ordinary shapes.
 */
#include "canvas/draw.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace kavro_text::canvas::draw {

// build puts the path on the context and says whether to fill or stroke it. On the tile route it
// runs twice, once to measure and once to draw, so it must produce the same path both times.
void shape(cairo_surface_t* target, cairo_pattern_t* source, Composite op, const Mask* mask, const Build& build) {
    if (op == Composite::Destination) {
        return;
    }
    if (!mask && op != Composite::Modulate) {
        raster::CairoPtr cr(cairo_create(target));
        // Cairo ties a pattern to the transform in force when it is set, so setting it before
        // build keeps it in target coordinates whatever transform build applies.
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
        // This context only measures; nothing is painted through it.
        raster::CairoPtr probe(cairo_create(target));
        Kind k = build(probe.get());
        k == Kind::Fill ? cairo_fill_extents(probe.get(), &x0, &y0, &x1, &y1)
                        : cairo_stroke_extents(probe.get(), &x0, &y0, &x1, &y1);
        // The extents are in user space. All four corners are mapped, because under a rotation any
        // of them may be the outermost on the device.
        double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            cairo_user_to_device(probe.get(), &xs[i], &ys[i]);
        }
        // One pixel is added on each side: a shape from 10.3 to 20.5 gets a box from 9 to 22 after
        // rounding outwards.
        x0 = *std::min_element(xs, xs + 4) - 1;
        x1 = *std::max_element(xs, xs + 4) + 1;
        y0 = *std::min_element(ys, ys + 4) - 1;
        y1 = *std::max_element(ys, ys + 4) + 1;
    }
    // Clamped while still a double, because converting a value outside the range of int is
    // undefined.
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
        // Tile pixel (0, 0) stands for target pixel (bx0, by0). The source is set after this
        // shift, so pattern and shape move together.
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

/// The coverage of a widened glyph: its fill united with a stroke of twice the widening, as 8-bit alpha.
struct Coverage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes per row as Cairo laid them out, which padding can make larger than width.
    std::uint32_t stride = 0;
    // Empty when a surface could not be made; widened then draws nothing.
    std::vector<std::uint8_t> alpha;
};

// (x0, y0) is the tile's corner in the path's coordinates. It is 0, 0 for a cached outline, which
// has already been moved.
Coverage coverage_of(const Path& path, float widen, double x0, double y0, std::uint32_t w, std::uint32_t h) {
    Coverage out;
    raster::SurfacePtr fill = raster::new_surface(w, h, true);
    raster::SurfacePtr line = raster::new_surface(w, h, true);
    if (!fill || !line) {
        return out;
    }
    {
        raster::CairoPtr cr(cairo_create(fill.get()));
        cairo_translate(cr.get(), -x0, -y0);
        raster::append(cr.get(), path);
        cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr.get());
    }
    {
        raster::CairoPtr cr(cairo_create(line.get()));
        cairo_translate(cr.get(), -x0, -y0);
        raster::append(cr.get(), path);
        // A stroke is centred on the outline, so only half its width lies outside: widening by 1.5
        // takes a line of 3.
        cairo_set_line_width(cr.get(), 2.0 * widen);
        cairo_set_miter_limit(cr.get(), 4);
        cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr.get());
    }
    // Cairo may hold back drawing, so both surfaces are flushed before their bytes are read.
    cairo_surface_flush(fill.get());
    cairo_surface_flush(line.get());
    const std::uint8_t* f = cairo_image_surface_get_data(fill.get());
    const std::uint8_t* s = cairo_image_surface_get_data(line.get());
    out.width = w;
    out.height = h;
    out.stride = static_cast<std::uint32_t>(cairo_image_surface_get_stride(fill.get()));
    out.alpha.resize(std::size_t{out.stride} * h);
    // The union is a + c - a·c/255, which never exceeds 255: 128 and 128 give 192, where a plain
    // sum would overflow the byte. Both surfaces share size and format, so one index serves both.
    for (std::size_t i = 0; i < out.alpha.size(); ++i) {
        unsigned a = f[i], c = s[i];
        out.alpha[i] = static_cast<std::uint8_t>(a + c - (a * c + 127) / 255);
    }
    return out;
}

/// Coverages of widened glyphs, by their outline placed relative to the tile's corner: the same glyph drawn
/// again, or moved by whole pixels, costs a look-up. Process-wide, emptied when full.
struct CoverageCache {
    struct Entry {
        Path path;
        float widen;
        std::shared_ptr<const Coverage> coverage;
    };
    std::mutex mutex;
    // Keyed by hash_of. Different outlines may share a hash, so each key holds a list that is
    // searched by full comparison.
    std::unordered_map<std::size_t, std::vector<Entry>> map;
    // Entries over all the lists, not the number of keys.
    std::size_t count = 0;
};

constexpr std::size_t MAX_COVERAGES = 4000;

CoverageCache& coverages() {
    // Never deleted, so threads still drawing at process exit do not find it destroyed.
    static CoverageCache* cache = new CoverageCache();
    return *cache;
}

std::size_t hash_of(const Path& p, float widen) {
    std::size_t h = std::hash<float>{}(widen);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (Verb v : p.verbs) {
        mix(static_cast<std::size_t>(v));
    }
    for (const Point& q : p.points) {
        mix(std::hash<float>{}(q.x));
        mix(std::hash<float>{}(q.y));
    }
    return h;
}

// w and h are not compared, because widened derives them from the outline and the widening, which
// are. A caller that sized the tile otherwise could get a coverage of the wrong size.
std::shared_ptr<const Coverage> cached_coverage(const Path& local, float widen, std::uint32_t w, std::uint32_t h) {
    std::size_t key = hash_of(local, widen);
    auto& cache = coverages();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.map.find(key); it != cache.map.end()) {
            for (const auto& e : it->second) {
                if (e.widen == widen && e.path == local) {
                    return e.coverage;
                }
            }
        }
    }
    // Made without the lock, so other threads are not held up by the drawing. Two threads that
    // miss the same glyph together each make and store one.
    auto made = std::make_shared<const Coverage>(coverage_of(local, widen, 0, 0, w, h));
    std::lock_guard lock(cache.mutex);
    if (cache.count >= MAX_COVERAGES) {
        // Coverages still in use survive this, as their users hold a shared_ptr.
        cache.map.clear();
        cache.count = 0;
    }
    cache.map[key].push_back({local, widen, made});
    ++cache.count;
    return made;
}

void widened(cairo_surface_t* target, const DrawnGlyph& g, cairo_pattern_t* source, Composite op, const Mask* mask) {
    int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    Bounds b = g.path.bounds();
    // Room for the widening and two pixels more: a widening of 1.5 gives a margin of 4.
    double m = std::ceil(g.widen) + 2;
    double ux0 = std::floor(b.left - m), uy0 = std::floor(b.top - m);
    double ux1 = std::ceil(b.right + m), uy1 = std::ceil(b.bottom + m);
    // Held to the target before the conversion: an outline far outside it (or not a number) has no pixel there.
    const auto within = [](double v, int hi) { return v >= 0 ? (v <= hi ? static_cast<int>(v) : hi) : 0; };
    int x0 = within(ux0, tw);
    int y0 = within(uy0, th);
    int x1 = within(ux1, tw);
    int y1 = within(uy1, th);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    auto w = static_cast<std::uint32_t>(x1 - x0), h = static_cast<std::uint32_t>(y1 - y0);
    std::shared_ptr<const Coverage> cov;
    // Equality means that nothing was cut off at the target's edges.
    if (x0 == ux0 && y0 == uy0 && x1 == ux1 && y1 == uy1) {
        // Wholly inside: the coverage depends only on the outline relative to the tile's corner.
        Path local = g.path;
        // Whole-pixel shifts keep the subpixel position: an outline point at 12.25 with the corner
        // at 8 and one at 20.25 with the corner at 16 both become 4.25.
        for (Point& q : local.points) {
            q.x -= static_cast<float>(x0);
            q.y -= static_cast<float>(y0);
        }
        cov = cached_coverage(local, g.widen, w, h);
    } else {
        // A cut glyph's coverage depends on where the edge falls, so it is not cached.
        cov = std::make_shared<const Coverage>(coverage_of(g.path, g.widen, x0, y0, w, h));
    }
    if (cov->alpha.empty()) {
        return;
    }
    // This surface borrows the coverage's memory, so cov must outlive it. It may only be read
    // from, since a cached coverage is shared.
    raster::SurfacePtr fill(cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(cov->alpha.data()), CAIRO_FORMAT_A8, static_cast<int>(cov->width),
        static_cast<int>(cov->height), static_cast<int>(cov->stride)));
    if (!mask && op != Composite::Modulate && op != Composite::Clear && !reaches_outside(op)) {
        // Painting the source through the coverage straight onto the target is what drawing a tile of it
        // with the same operation does, without the tile.
        raster::CairoPtr cr(cairo_create(target));
        cairo_set_source(cr.get(), source);
        cairo_set_operator(cr.get(), raster::operator_of(op));
        cairo_mask_surface(cr.get(), fill.get(), x0, y0);
        return;
    }
    raster::SurfacePtr tile = raster::new_surface(w, h);
    if (!tile) {
        return;
    }
    {
        raster::CairoPtr cr(cairo_create(tile.get()));
        // Keeps source and coverage at their target positions inside the smaller tile.
        cairo_translate(cr.get(), -x0, -y0);
        cairo_set_source(cr.get(), source);
        cairo_mask_surface(cr.get(), fill.get(), x0, y0);
    }
    raster::composite(target, tile.get(), x0, y0, op, 1, mask);
}

}  // namespace

// Glyphs are composited one at a time in list order, so where two translucent ones overlap, both
// contribute.
void glyphs(cairo_surface_t* target, const std::vector<DrawnGlyph>& glyphs, cairo_pattern_t* source, Composite op,
            const Mask* mask) {
    for (const DrawnGlyph& g : glyphs) {
        if (g.widen <= 0) {
            shape(target, source, op, mask, [&](cairo_t* cr) {
                raster::append(cr, g.path);
                // Under the winding rule, overlapping contours that run the same way stay solid
                // instead of cutting a hole.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                return Kind::Fill;
            });
        } else {
            widened(target, g, source, op, mask);
        }
    }
}

}  // namespace kavro_text::canvas::draw

// Drawn masks rasterised on the CPU: pen outlines and brush strokes with Cairo on a one-channel surface, texts
// through the installed text drawer, then the feather's separable Gaussian.

#include "kavro_render/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>

namespace kavro_render::bitmap {
namespace {

using kavro_core::looks::Mask;
using kavro_core::looks::PenPoint;

// Built on first use and guarding `text_slot`: the slot comes back as a bare reference, so it may
// only be read or assigned while this lock is held.
std::mutex& text_lock() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const TextMasks>& text_slot() {
    static std::shared_ptr<const TextMasks> s;
    return s;
}

// Cairo surfaces are limited to 32767 pixels a side; pen and brush paths are drawn with 32-bit float
// coordinates, which stay exact far below that.
constexpr std::uint32_t MAX_SIDE = 32767;

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// A stored point (fractions of the box from its top-left corner) in drawing coordinates, which are centred on
// the box and then moved and turned by the mask's own transform.
struct Frame {
    double w, h;
    // The result is rounded to float and widened again. In a box 200 wide, px 0.25 gives 50 - 100
    // = -50, and px 0.5 gives 0, the centre.
    [[nodiscard]] std::pair<double, double> at(double px, double py) const {
        return {static_cast<float>(px * w - w / 2), static_cast<float>(py * h - h / 2)};
    }
};

// Handles `i` and `o` are offsets from their own point, in box fractions, so they are added before
// the conversion. A missing handle falls back to its point; with neither `from.o` nor `to.i` the
// segment is a straight line.
void curve_to(cairo_t* cr, const PenPoint& from, const PenPoint& to, const Frame& f) {
    const auto [tx, ty] = f.at(to.x, to.y);
    const auto to_in = to.i ? f.at(to.x + to.i->first, to.y + to.i->second) : std::pair{tx, ty};
    if (from.o) {
        const auto [ax, ay] = f.at(from.x + from.o->first, from.y + from.o->second);
        cairo_curve_to(cr, ax, ay, to_in.first, to_in.second, tx, ty);
    } else if (!to.i) {
        cairo_line_to(cr, tx, ty);
    } else {
        const auto [fx, fy] = f.at(from.x, from.y);
        cairo_curve_to(cr, fx, fy, to_in.first, to_in.second, tx, ty);
    }
}

// One non-finite coordinate or handle rejects the whole outline, whereas `draw_brush` drops only
// the stroke concerned.
bool finite_pen(const Mask& m) {
    const auto ok = [](const std::optional<std::pair<double, double>>& h) {
        return !h || (std::isfinite(h->first) && std::isfinite(h->second));
    };
    return std::all_of(m.pen.begin(), m.pen.end(), [&](const PenPoint& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && ok(p.i) && ok(p.o);
    });
}

// Needs at least one point, since the first is read unconditionally.
void draw_pen(cairo_t* cr, const Mask& m, const Frame& f) {
    const auto& pts = m.pen;
    const auto [x0, y0] = f.at(pts[0].x, pts[0].y);
    cairo_move_to(cr, x0, y0);
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) curve_to(cr, pts[i], pts[i + 1], f);
    // The closing segment follows the handles only from three points on; two points are closed by
    // the straight line of `cairo_close_path`.
    if (pts.size() >= 3) curve_to(cr, pts.back(), pts.front(), f);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

// Strokes are drawn in stored order, which matters: an erasing stroke removes only what earlier
// strokes laid down, and later ones can paint over it again.
void draw_brush(cairo_t* cr, const Mask& m, const Frame& f) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 4);
    cairo_set_dash(cr, nullptr, 0, 0);
    for (const auto& stroke : m.brush) {
        if (stroke.points.empty()) continue;
        const bool finite = std::all_of(stroke.points.begin(), stroke.points.end(), [](const auto& p) {
            return std::isfinite(p.first) && std::isfinite(p.second);
        });
        if (!finite || !std::isfinite(stroke.size)) continue;
        const auto [x0, y0] = f.at(stroke.points[0].first, stroke.points[0].second);
        cairo_new_path(cr);
        cairo_move_to(cr, x0, y0);
        // A single point gets a second one a hundredth of a pixel to its right: a round dot.
        if (stroke.points.size() == 1) cairo_line_to(cr, static_cast<float>(x0 + 0.01), y0);
        for (std::size_t i = 1; i < stroke.points.size(); ++i) {
            const auto [x, y] = f.at(stroke.points[i].first, stroke.points[i].second);
            cairo_line_to(cr, x, y);
        }
        // The size is a fraction of the box's shorter side, capped at half of it and at least one
        // pixel wide. In a 400 x 200 box, 0.1 gives 20 pixels, 0.8 gives 100, and 0.001 gives 1
        // rather than 0.2.
        cairo_set_line_width(cr, std::max(std::min(f.w, f.h) * std::min(stroke.size, 0.5), 1.0));
        // With an opaque source, DEST_OUT scales the existing alpha by one minus the stroke's
        // coverage, so erased edges stay anti-aliased.
        cairo_set_operator(cr, stroke.erase ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
        cairo_stroke(cr);
    }
}

// Pen and brush on an anti-aliased one-channel surface in opaque white; the coverage is its alpha.
std::optional<Coverage> draw_path(const Mask& m, std::uint32_t w, std::uint32_t h) {
    if (w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.rotation)) return std::nullopt;
    if (m.shape == "pen" && !finite_pen(m)) return std::nullopt;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h)));
    // Cairo reports a failed creation through an error surface, not a null pointer, so the status
    // has to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    Context cr(cairo_create(surface.get()));
    cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
    // Cairo applies the transform added last to the points first: they turn about the box's
    // centre, then move. Swapping these two calls would swing the offset round with the rotation.
    // With w 200 and m.x 0.1 the centre lands at 120.
    cairo_translate(cr.get(), w * (0.5 + m.x), h * (0.5 + m.y));
    cairo_rotate(cr.get(), m.rotation * std::numbers::pi / 180);
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
    const Frame f{double(w), double(h)};
    if (m.shape == "pen") {
        draw_pen(cr.get(), m, f);
    } else {
        draw_brush(cr.get(), m, f);
    }
    // A Cairo context keeps its first error and ignores later drawing, so this one check covers
    // the calls above.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // Pending drawing must be flushed before the pixel memory is read directly.
    cairo_surface_flush(surface.get());
    // Cairo may pad its rows, while `Coverage` is packed at w bytes a row, hence the copy row by
    // row.
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    Coverage out(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(out.data() + std::size_t{y} * w, data + std::size_t(stride) * y, w);
    return out;
}

// The lines of a text (a missing text is one empty line).
std::vector<std::string_view> lines_of(const std::optional<std::string>& text) {
    // The views point into `text`, which must outlive them. There is always at least one line, and
    // a trailing newline adds an empty one: "a\n" gives "a" and "".
    std::vector<std::string_view> out;
    std::string_view rest = text ? std::string_view(*text) : std::string_view();
    for (;;) {
        const auto nl = rest.find('\n');
        out.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return out;
}

// Characters of a UTF-8 line (lead bytes).
std::size_t characters(std::string_view line) {
    return static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void set_text_masks(std::shared_ptr<const TextMasks> masks) {
    const std::lock_guard hold(text_lock());
    text_slot() = std::move(masks);
}

// Hands out a shared copy, so the caller can use the drawer after the lock is released even if
// another is installed meanwhile.
std::shared_ptr<const TextMasks> text_masks() {
    const std::lock_guard hold(text_lock());
    return text_slot();
}

std::optional<Coverage> custom_coverage(const Mask& mask, std::uint32_t w, std::uint32_t h) {
    if (mask.shape != "pen" && mask.shape != "brush" && mask.shape != "text") return std::nullopt;
    if (mask.custom_empty() || w == 0 || h == 0) return std::nullopt;
    if (mask.shape == "text") {
        const auto drawer = text_masks();
        if (!drawer || !drawer->coverage) return std::nullopt;
        auto out = drawer->coverage(mask, w, h);
        // `feather` and other readers index by w and h, so a drawer's result of another size is
        // refused.
        if (!out || out->size() != std::size_t{w} * h) return std::nullopt;
        return out;
    }
    return draw_path(mask, w, h);
}

// Blurs along rows into doubles, then along columns, rounding only once at the end. A sigma that
// is zero, negative or not finite leaves the coverage untouched; the negated test also catches
// NaN.
void feather(Coverage& coverage, std::uint32_t w, std::uint32_t h, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || coverage.size() != std::size_t{w} * h) return;
    // The kernel is cut at three sigma: 2.5 gives c = 8, so 17 taps.
    const auto c = static_cast<std::int64_t>(std::ceil(3 * sigma));
    std::vector<double> taps(static_cast<std::size_t>(2 * c + 1));
    double sum = 0;
    for (std::int64_t i = -c; i <= c; ++i) {
        taps[static_cast<std::size_t>(i + c)] = std::exp(-double(i * i) / (2 * sigma * sigma));
        sum += taps[static_cast<std::size_t>(i + c)];
    }
    const auto W = static_cast<std::int64_t>(w), H = static_cast<std::int64_t>(h);
    // Each output gathers the taps that land inside the bitmap; outside counts as 0 but the divisor stays the full
    // sum, so the box's edges fade.
    std::vector<double> across(coverage.size());
    for (std::int64_t y = 0; y < H; ++y) {
        const std::uint8_t* row = coverage.data() + y * W;
        double* out = across.data() + y * W;
        // An empty row can be skipped because `across` starts at zero.
        if (std::all_of(row, row + W, [](std::uint8_t v) { return v == 0; })) continue;
        for (std::int64_t x = 0; x < W; ++x) {
            double acc = 0;
            // Keeps x + i inside the row: with W 10 and c 3, x 1 runs from -1 to 3 and x 8 from -3
            // to 1.
            const std::int64_t lo = std::max(-c, -x), hi = std::min(c, W - 1 - x);
            for (std::int64_t i = lo; i <= hi; ++i) acc += taps[static_cast<std::size_t>(i + c)] * row[x + i];
            out[x] = acc / sum;
        }
    }
    std::vector<double> column(static_cast<std::size_t>(H));
    for (std::int64_t x = 0; x < W; ++x) {
        for (std::int64_t y = 0; y < H; ++y)
            column[static_cast<std::size_t>(y)] = across[static_cast<std::size_t>(y * W + x)];
        for (std::int64_t y = 0; y < H; ++y) {
            double acc = 0;
            const std::int64_t lo = std::max(-c, -y), hi = std::min(c, H - 1 - y);
            for (std::int64_t i = lo; i <= hi; ++i)
                acc += taps[static_cast<std::size_t>(i + c)] * column[static_cast<std::size_t>(y + i)];
            coverage[static_cast<std::size_t>(y * W + x)] =
                static_cast<std::uint8_t>(std::clamp(std::round(acc / sum), 0.0, 255.0));
        }
    }
}

std::optional<Coverage> mask_bitmap(const Mask& mask, std::uint32_t w, std::uint32_t h) {
    auto coverage = custom_coverage(mask, w, h);
    if (!coverage) return std::nullopt;
    // Full feather is a quarter of the shorter side, and sigma is half of r. A 400 x 200 box at
    // feather 50 gives r 25 and sigma 12.5; an r of half a pixel or less is not blurred.
    const double r = std::min(w, h) * 0.25 * mask.feather / 100;
    if (r > 0.5) feather(*coverage, w, h, r * 0.5);
    return coverage;
}

double text_size_px(const Mask& mask, double w, double h) { return std::max(std::min(w, h) * mask.w * 0.5, 1.0); }

// The widest line by 1.2 text sizes per line. Without a line measurer, "ab\nabcd" at size 40 gives
// 4 * 40 * 0.55 = 88 by 96. Empty text still gets a width of 0.2 sizes.
std::pair<double, double> text_mask_size(const Mask& mask, double w, double h) {
    const auto lines = lines_of(mask.text);
    const double s = text_size_px(mask, w, h);
    const auto drawer = text_masks();
    double block = 0;
    for (const auto line : lines) {
        std::optional<double> width;
        if (drawer && drawer->line_width) {
            width = drawer->line_width(mask, s, line);
        } else {
            width = static_cast<double>(characters(line)) * s * 0.55;
        }
        // A line the drawer cannot measure adds no width but still counts towards the height.
        if (width) block = std::max(block, *width);
    }
    return {std::max(block, 0.2 * s), 1.2 * s * static_cast<double>(lines.size())};
}

}  // namespace kavro_render::bitmap

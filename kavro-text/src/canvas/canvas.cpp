#include "kavro_text/canvas.h"

#include "canvas/raster.h"
#include "canvas/surface.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kavro_text::canvas {

namespace {

// The drawing state of a new canvas.
State fresh_state() {
    State s;
    s.font = fonts::book::parse_font("10px sans-serif");
    return s;
}

}  // namespace

Affine Affine::translate(double dx, double dy) const { return {a, b, c, d, a * dx + c * dy + e, b * dx + d * dy + f}; }

Point Affine::apply(double x, double y) const {
    return {static_cast<float>(a * x + c * y + e), static_cast<float>(b * x + d * y + f)};
}

tl::expected<Canvas, TextError> Canvas::create(std::uint32_t width, std::uint32_t height, BookPtr book) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (width > MAX_SIDE || height > MAX_SIDE || std::uint64_t{width} * height > MAX_AREA) {
        return tl::make_unexpected(TextError{fmt::format(
            "A canvas of {} × {} pixels is too large to draw (at most {} pixels a side and {} pixels in all).", width,
            height, MAX_SIDE, MAX_AREA)});
    }
    if (!book) {
        book = std::make_shared<const fonts::book::FontBook>();
    }
    Canvas canvas(width, height, std::move(book));
    if (!canvas.surface_->image) {
        return tl::make_unexpected(
            TextError{fmt::format("There is not enough memory for a canvas of {} × {} pixels.", width, height)});
    }
    return canvas;
}

Canvas::Canvas(std::uint32_t width, std::uint32_t height, BookPtr book)
    : width_(width), height_(height), surface_(std::make_unique<Surface>()), book_(std::move(book)) {
    surface_->image = raster::new_surface(width, height);
    state = fresh_state();
}

Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
Canvas::~Canvas() = default;

Pixmap Canvas::pixmap() const {
    flush();
    Pixmap out;
    out.width = width_;
    out.height = height_;
    out.data.resize(std::size_t{width_} * height_ * 4);
    filter::Pixels p = raster::pixels_of(surface_->image.get());
    raster::swap_red_blue(p.data, out.data.data(), std::size_t{width_} * height_);
    return out;
}

void Canvas::clear() {
    surface_->pending.clear();
    surface_->layered = 0;
    cairo_surface_t* image = surface_->image.get();
    if (!image) return;
    // Cleared through Cairo, which then knows the surface is empty and paints on it as on a new one (the first
    // operations on an empty surface take a path of their own, whose rounding differs by a step).
    const raster::CairoPtr cr(cairo_create(image));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
    state = fresh_state();
    stack_.clear();
    path_ = CurrentPath{};
}

Pixmap Canvas::into_pixmap() && {
    Pixmap out = pixmap();
    surface_->image = raster::new_surface(1, 1);
    width_ = 1;
    height_ = 1;
    return out;
}

namespace {

/// Unpremultiplying by table: entry [a][v] is v · 255 / a rounded, at most 255. A soft shadow leaves most of a
/// title's pixels partly covered, and the division per channel was a visible share of a frame.
const std::array<std::array<std::uint8_t, 256>, 256>& unpremultiplied() {
    static const auto table = [] {
        std::array<std::array<std::uint8_t, 256>, 256> t{};
        for (unsigned a = 1; a < 256; ++a) {
            for (unsigned v = 0; v < 256; ++v)
                t[a][v] = static_cast<std::uint8_t>(std::min((v * 255 + a / 2) / a, 255u));
        }
        return t;
    }();
    return table;
}

}  // namespace

std::vector<std::uint8_t> Canvas::rgba() const { return rgba(PixelBox{0, 0, width_, height_}); }

// One pass from the surface's premultiplied native words (B, G, R, A in memory) to straight RGBA: clear pixels
// are left as the zeros the output starts with, opaque ones only trade red and blue. A caption band is mostly
// clear, and a copy, a swap and an unpremultiplying pass over it cost more than its drawing.
std::vector<std::uint8_t> Canvas::rgba(const PixelBox& box) const {
    flush();
    const std::uint32_t x0 = std::min(box.x0, width_), x1 = std::clamp(box.x1, x0, width_);
    const std::uint32_t y0 = std::min(box.y0, height_), y1 = std::clamp(box.y1, y0, height_);
    const std::size_t w = x1 - x0;
    std::vector<std::uint8_t> out(w * (y1 - y0) * 4);
    const filter::Pixels p = raster::pixels_of(surface_->image.get());
    const auto& table = unpremultiplied();
    std::uint8_t* o = out.data();
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = p.data + (std::size_t{y} * width_ + x0) * 4;
        for (std::size_t x = 0; x < w; ++x, o += 4) {
            std::uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            const unsigned a = v >> 24;
            if (a == 0) continue;
            const unsigned r = (v >> 16) & 0xffu, g = (v >> 8) & 0xffu, b = v & 0xffu;
            if (a == 255) {
                o[0] = static_cast<std::uint8_t>(r);
                o[1] = static_cast<std::uint8_t>(g);
                o[2] = static_cast<std::uint8_t>(b);
            } else {
                const auto& t = table[a];
                o[0] = t[r];
                o[1] = t[g];
                o[2] = t[b];
            }
            o[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

std::optional<Canvas::PixelBox> Canvas::ink_box() const {
    flush();
    const filter::Pixels p = raster::pixels_of(surface_->image.get());
    auto alpha = [&](std::uint32_t x, std::uint32_t y) {
        std::uint32_t v;
        std::memcpy(&v, p.data + (std::size_t{y} * width_ + x) * 4, 4);
        return v >> 24;
    };
    std::optional<PixelBox> box;
    for (std::uint32_t y = 0; y < height_; ++y) {
        // Whole rows are tested first (an OR over four pixels at a time); only rows with ink are
        // searched for their ends, and only outside the columns already known to hold ink.
        const std::uint8_t* row = p.data + std::size_t{y} * width_ * 4;
        using U4 = std::uint32_t __attribute__((vector_size(16)));
        U4 wide{};
        std::uint32_t x = 0;
        for (; x + 4 <= width_; x += 4) {
            U4 v;
            std::memcpy(&v, row + std::size_t{x} * 4, sizeof v);
            wide |= v;
        }
        std::uint32_t any = wide[0] | wide[1] | wide[2] | wide[3];
        for (; x < width_; ++x) any |= alpha(x, y) << 24;
        if ((any >> 24) == 0) continue;
        std::uint32_t left = 0, right = width_;
        const std::uint32_t known_left = box ? box->x0 : width_, known_right = box ? box->x1 : 0;
        while (left < known_left && alpha(left, y) == 0) ++left;
        while (right > known_right && alpha(right - 1, y) == 0) --right;
        if (!box) box = PixelBox{left, y, right, y + 1};
        box->x0 = std::min(box->x0, left);
        box->x1 = std::max(box->x1, right);
        box->y1 = y + 1;
    }
    return box;
}

void Canvas::save() { stack_.push_back(state); }

void Canvas::restore() {
    if (!stack_.empty()) {
        state = std::move(stack_.back());
        stack_.pop_back();
    }
}

void Canvas::translate(double dx, double dy) { state.transform = state.transform.translate(dx, dy); }

void Canvas::scale(double sx, double sy) {
    Affine& t = state.transform;
    t.a *= sx;
    t.b *= sx;
    t.c *= sy;
    t.d *= sy;
}

void Canvas::rotate(double angle) {
    Affine& t = state.transform;
    double s = std::sin(angle), k = std::cos(angle);
    double a = t.a * k + t.c * s, b = t.b * k + t.d * s;
    double c = t.c * k - t.a * s, d = t.d * k - t.b * s;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
}

void Canvas::set_fill_color(std::string_view css) {
    if (auto c = color::parse_color(css)) {
        state.fill_style = Solid{*c};
    }
}

void Canvas::set_stroke_color(std::string_view css) {
    if (auto c = color::parse_color(css)) {
        state.stroke_style = Solid{*c};
    }
}

void Canvas::set_line_dash(const std::vector<float>& values) {
    for (float v : values) {
        if (!std::isfinite(v) || v < 0) {
            return;
        }
    }
    state.dash = values;
    if (values.size() % 2 == 1) {
        state.dash.insert(state.dash.end(), values.begin(), values.end());
    }
}

void Canvas::set_font(std::string_view css) {
    if (auto f = fonts::book::parse_font(css)) {
        state.font = std::move(*f);
    }
}

void Canvas::set_alpha(float value) {
    if (!std::isnan(value)) {
        state.alpha = std::clamp(value, 0.0f, 1.0f);
    }
}

void Canvas::set_line_width(double value) {
    auto v = static_cast<float>(value);
    if (v > 0 && std::isfinite(v)) {
        state.line_width = v;
    }
}

void Canvas::set_letter_spacing(float value) { state.letter_spacing = std::isfinite(value) ? value : 0.0f; }

void Canvas::set_composite(std::string_view name) {
    if (auto c = blend_of(name)) {
        state.composite = *c;
    }
}

void Canvas::set_filter(std::string_view css) { state.filters = filter::parse_filter(css); }

}  // namespace kavro_text::canvas

#include "kavro_text/canvas.h"

#include "canvas/raster.h"
#include "canvas/surface.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_text::canvas {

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
    state.font = fonts::book::parse_font("10px sans-serif");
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

std::vector<std::uint8_t> Canvas::rgba() const {
    Pixmap p = pixmap();
    const auto& table = unpremultiplied();
    for (std::size_t i = 0; i < p.data.size(); i += 4) {
        unsigned a = p.data[i + 3];
        if (a > 0 && a < 255) {
            const auto& row = table[a];
            for (std::size_t c = 0; c < 3; ++c) p.data[i + c] = row[p.data[i + c]];
        }
    }
    return std::move(p.data);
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

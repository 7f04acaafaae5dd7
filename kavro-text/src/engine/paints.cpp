/*
 * Converts the model's colours and paints into canvas styles and CSS-like colour strings.
 * make_paint fits gradients to a box, while mix and with_alpha work on hex strings for callers
 * that need a blended or fainter colour. Bad colours do not raise errors: each function drops
 * them, replaces them or returns the input.
 */
#include "kavro_text/engine/paints.h"
#include "kavro_core/look_num.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace kavro_text::engine::paints {

using canvas::color::parse_color;

namespace {

using kavro_core::look_num::hex_digit;

}  // namespace

// Stops with unreadable colours are dropped and offsets clamped to 0..1. The sort is stable, so
// two stops at the same offset keep their order and form the intended hard edge.
std::vector<canvas::Stop> stops(const std::vector<model::Stop>& list) {
    std::vector<canvas::Stop> out;
    for (const auto& s : list) {
        if (const auto c = parse_color(s.color)) out.emplace_back(static_cast<float>(std::clamp(s.at, 0.0, 1.0)), *c);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// nullopt means that nothing should be painted, which differs from an unreadable solid colour:
// that becomes opaque black. shift moves linear gradients along their axis and has no effect on
// solid or radial paints.
std::optional<canvas::Style> make_paint(const model::Paint& paint, const Box& box, double shift) {
    if (std::holds_alternative<model::PaintNone>(paint)) return std::nullopt;
    if (const auto* s = std::get_if<model::PaintSolid>(&paint))
        return canvas::Solid{parse_color(s->color).value_or(canvas::Rgba{0, 0, 0, 1})};
    if (const auto* l = std::get_if<model::PaintLinear>(&paint)) {
        const double a = l->angle * std::numbers::pi / 180;
        const double dx = std::cos(a), dy = std::sin(a);
        // The length is the box's extent along the gradient's direction, so the end colours land
        // on the corners: a 200 by 50 box gives 200 at 0 degrees and 50 at 90. The minimum of 1
        // avoids a line of no length.
        const double len = std::max(std::fabs(std::sin(a)) * box.h + std::fabs(std::cos(a)) * box.w, 1.0);
        double sx = box.x + box.w / 2 - dx * len / 2, sy = box.y + box.h / 2 - dy * len / 2;
        canvas::Linear g;
        if (shift == 0) {
            g.stops = stops(l->stops);
            g.x0 = static_cast<float>(sx);
            g.y0 = static_cast<float>(sy);
            g.x1 = static_cast<float>(sx + dx * len);
            g.y1 = static_cast<float>(sy + dy * len);
            return g;
        }
        // For a shifted gradient the stops are written twice, squeezed into the two halves of a
        // line twice as long. The colours thus repeat once.
        for (const auto& s : l->stops) {
            const auto c = parse_color(s.color);
            if (!c) continue;
            const double o = std::clamp(s.at, 0.0, 1.0);
            g.stops.emplace_back(static_cast<float>(std::min(o * 0.5, 1.0)), *c);
            g.stops.emplace_back(static_cast<float>(std::min(o * 0.5 + 0.5, 1.0)), *c);
        }
        std::stable_sort(g.stops.begin(), g.stops.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // Only the fraction counts, so 1.25 acts as 0.25 and -0.25 as 0.75. The start moves back
        // by less than one length, and the doubled line still covers the box.
        const double f = shift - std::floor(shift);
        sx -= dx * len * f;
        sy -= dy * len * f;
        g.x0 = static_cast<float>(sx);
        g.y0 = static_cast<float>(sy);
        g.x1 = static_cast<float>(sx + 2 * dx * len);
        g.y1 = static_cast<float>(sy + 2 * dy * len);
        return g;
    }
    const auto& r = std::get<model::PaintRadial>(paint);
    canvas::Radial g;
    g.x0 = g.x1 = static_cast<float>(box.x + box.w * r.cx);
    g.y0 = g.y1 = static_cast<float>(box.y + box.h * r.cy);
    g.r = static_cast<float>(std::max(std::hypot(box.w, box.h) * r.radius, 1.0));
    g.stops = stops(r.stops);
    return g;
}

// Accepts #rgb and #rrggbb alone. Short digits are doubled, so #f80 reads as ff8800, or 255, 136,
// 0.
std::optional<std::array<int, 3>> parse_hex3(std::string_view text) {
    if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) return std::nullopt;
    std::string digits;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (hex_digit(text[i]) < 0) return std::nullopt;
        digits += text[i];
        if (text.size() == 4) digits += text[i];
    }
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) out[i] = hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]);
    return out;
}

// Blends channel by channel and rounds to the nearest: black and white at t = 0.5 give 128. If
// either colour is not in hex form, a is returned as it is.
std::string mix(std::string_view a, std::string_view b, double t) {
    const auto x = parse_hex3(a), y = parse_hex3(b);
    if (!x || !y) return std::string(a);
    std::array<long long, 3> c{};
    for (int i = 0; i < 3; ++i) c[i] = static_cast<long long>(std::floor((*x)[i] + ((*y)[i] - (*x)[i]) * t + 0.5));
    return fmt::format("rgb({}, {}, {})", c[0], c[1], c[2]);
}

std::string with_alpha(std::string_view color, double alpha) {
    if (alpha >= 1) return std::string(color);
    if (color.empty() || color[0] != '#' || color.size() < 4 || color.size() > 9) return std::string(color);
    std::string d(color.substr(1));
    if (!std::all_of(d.begin(), d.end(), [](char c) { return hex_digit(c) >= 0; })) return std::string(color);
    if (d.size() == 3 || d.size() == 4) {
        std::string doubled;
        for (const char c : d) doubled += std::string(2, c);
        d = doubled;
    }
    if (d.size() < 6) return std::string(color);
    auto byte = [&](std::size_t i) { return hex_digit(d[i]) * 16 + hex_digit(d[i + 1]); };
    // A colour's own alpha is kept as a factor: #ff000080 with alpha 0.5 gives 0.5 * 128 / 255,
    // about 0.2510.
    if (d.size() == 8) alpha = alpha * byte(6) / 255.0;
    return fmt::format("rgba({}, {}, {}, {:.4f})", byte(0), byte(2), byte(4), alpha);
}

}  // namespace kavro_text::engine::paints

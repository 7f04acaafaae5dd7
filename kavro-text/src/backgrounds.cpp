// The built-in backgrounds and their painter, drawn on the text engine's canvas.
#include "kavro_text/backgrounds.h"

#include "kavro_text/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::backgrounds {

// Turns a background description into pixels: draw makes a canvas of the asked size, paints one of
// four looks (plain colour, linear or radial gradient, repeated pattern) over all of it and
// returns the bytes with the alpha divided out. Both gradients get their colours from stops, and
// patterns go through the pattern helper. The table is searched by id, and find answers an unknown
// id with the first entry, so black has to stay at the front and the list must not become empty.
const std::vector<LibraryBackground> LIBRARY = {
    {Solid{"#000000"}, "black", "Black"},
    {Solid{"#FFFFFF"}, "white", "White"},
    {Solid{"#00B140"}, "chroma-green", "Chroma green"},
    {Solid{"#0047BB"}, "chroma-blue", "Chroma blue"},
    {Solid{"#1F2937"}, "charcoal", "Charcoal"},
    {Solid{"#F5EBDD"}, "cream", "Cream"},
    {Solid{"#0B1F3A"}, "navy", "Navy"},
    {Solid{"#FF6F61"}, "coral", "Coral"},
    {Linear{135, {"#FF7E5F", "#FEB47B"}}, "sunset", "Sunset"},
    {Linear{135, {"#2193B0", "#6DD5ED"}}, "ocean", "Ocean"},
    {Linear{135, {"#7F00FF", "#E100FF"}}, "violet", "Violet"},
    {Linear{90, {"#FFDDE1", "#EE9CA7"}}, "peach", "Peach"},
    {Linear{180, {"#0F2027", "#203A43", "#2C5364"}}, "night", "Night"},
    {Linear{135, {"#43E97B", "#38F9D7"}}, "mint", "Mint"},
    {Linear{135, {"#F12711", "#F5AF19"}}, "fire", "Fire"},
    {Radial{{"#3A3A3A", "#000000"}}, "spotlight", "Spotlight"},
    {Radial{{"#1E90FF", "#001233"}}, "blue-glow", "Blue glow"},
    {Radial{{"#FFD89B", "#7A2E0E"}}, "warm-glow", "Warm glow"},
    {Radial{{"#FFFFFF", "#D9D9D9"}}, "soft-white", "Soft white"},
    {Pattern{PatternKind::Dots, "#111827", "rgba(255,255,255,0.35)"}, "dots-dark", "Dots, dark"},
    {Pattern{PatternKind::Dots, "#F8FAFC", "rgba(15,23,42,0.25)"}, "dots-light", "Dots, light"},
    {Pattern{PatternKind::Grid, "#0B1F3A", "rgba(255,255,255,0.18)"}, "grid-blue", "Blue grid"},
    {Pattern{PatternKind::Grid, "#FFFFFF", "rgba(59,130,246,0.3)"}, "grid-paper", "Grid paper"},
    {Pattern{PatternKind::Stripes, "#FDE2E4", "rgba(255,111,145,0.45)"}, "stripes-candy", "Candy stripes"},
    {Pattern{PatternKind::Checker, "#E5E7EB", "#D1D5DB"}, "checker-grey", "Grey checks"},
};

namespace {

using canvas::Canvas;
using canvas::color::Rgba;

constexpr Rgba OPAQUE_BLACK{0, 0, 0, 1};

// An ink that does not read paints opaque black instead of keeping the ground's colour.
void fill_ink(Canvas& c, std::string_view ink) {
    c.set_fill(canvas::Solid{canvas::color::parse_color(ink).value_or(OPAQUE_BLACK)});
}

void pattern(Canvas& c, const Pattern& p, double w, double h) {
    c.set_fill_color(p.ground);
    c.fill_rect(0, 0, w, h);
    // One cell size drives all four patterns, so they scale with the picture: 1920 × 1080 gives
    // 1080 / 18 = 60 pixels. The floor of 4 keeps tiny pictures from getting a step of 0, with
    // which the loops below would not end.
    const double s = std::max(std::trunc(std::min(w, h) / 18), 4.0);
    switch (p.kind) {
        case PatternKind::Dots:
            fill_ink(c, p.ink);
            c.begin_path();
            for (double y = s / 2; y < h; y += s) {
                for (double x = s / 2; x < w; x += s) {
                    // Moving to the start of each circle first keeps a line from joining it to the
                    // previous dot.
                    c.move_to(x + 0.2 * s, y);
                    c.ellipse(x, y, 0.2 * s, 0.2 * s, 0, 0, 2 * std::numbers::pi, false);
                }
            }
            c.fill_rule(canvas::FillRule::NonZero);
            break;
        case PatternKind::Grid:
            c.set_stroke_color(p.ink);
            c.set_line_width(std::max(s / 30, 1.0));
            c.begin_path();
            for (double x = s; x < w; x += s) {
                c.move_to(x, 0);
                c.line_to(x, h);
            }
            for (double y = s; y < h; y += s) {
                c.move_to(0, y);
                c.line_to(w, y);
            }
            c.stroke();
            break;
        case PatternKind::Stripes:
            fill_ink(c, p.ink);
            c.begin_path();
            // Each stripe leans right by the full height from bottom to top, at 45 degrees.
            // Starting at -h lets the first one reach the top left corner; starting at 0 would
            // leave the upper left half of the slant bare. With a cell of 60 a stripe is 20 wide,
            // measured along x.
            for (double x0 = -h; x0 < w; x0 += s) {
                c.move_to(x0, h);
                c.line_to(x0 + h, 0);
                c.line_to(x0 + h + s / 3, 0);
                c.line_to(x0 + s / 3, h);
            }
            c.fill_rule(canvas::FillRule::NonZero);
            break;
        case PatternKind::Checker: {
            c.set_fill_color(p.ink);
            int row = 0;
            for (double y = 0; y < h; y += s, ++row) {
                // Odd rows start one cell in, and the step of two cells leaves every other square
                // showing the ground.
                for (double x = row % 2 == 0 ? 0 : s; x < w; x += 2 * s) c.fill_rect(x, y, s, s);
            }
            break;
        }
    }
}

}  // namespace

const LibraryBackground& find(std::string_view id) {
    const auto it = std::find_if(LIBRARY.begin(), LIBRARY.end(), [&](const auto& b) { return b.id == id; });
    return it == LIBRARY.end() ? LIBRARY.front() : *it;
}

std::vector<std::pair<float, Rgba>> stops(const std::vector<std::string_view>& colours) {
    std::vector<std::pair<float, Rgba>> out;
    const std::size_t n = colours.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Offsets are spread evenly from 0 to 1, so three colours land at 0, 0.5 and 1. A single
        // colour takes 0, which avoids dividing by n - 1 = 0.
        const float offset = n < 2 ? 0.0F : static_cast<float>(i) / static_cast<float>(n - 1);
        out.emplace_back(offset, canvas::color::parse_color(colours[i]).value_or(OPAQUE_BLACK));
    }
    return out;
}

std::vector<std::uint8_t> draw(const BackgroundLook& look, std::uint32_t width, std::uint32_t height) {
    // A zero side is raised to one pixel; an empty result therefore means that the canvas could
    // not be made.
    auto made = Canvas::create(std::max(width, 1U), std::max(height, 1U), nullptr);
    if (!made) return {};
    Canvas& c = *made;
    const double w = c.width();
    const double h = c.height();
    if (const auto* solid = std::get_if<Solid>(&look)) {
        c.set_fill_color(solid->colour);
        c.fill_rect(0, 0, w, h);
    } else if (const auto* linear = std::get_if<Linear>(&look)) {
        const double a = linear->angle * 0.017453292519943295;
        // Angle 0 runs upwards and 90 to the right. This half length puts the first and last
        // colours exactly on opposite corners for slanted angles: 1920 × 1080 at 135 degrees gives
        // about 1061, so the line runs from (210, -210) to (1710, 1290).
        const double half = (std::abs(std::sin(a) * w) + std::abs(std::cos(a) * h)) / 2;
        const double dx = std::sin(a) * half;
        const double dy = std::cos(a) * half;
        c.set_fill(canvas::Linear{static_cast<float>(w / 2 - dx), static_cast<float>(h / 2 + dy),
                                  static_cast<float>(w / 2 + dx), static_cast<float>(h / 2 - dy),
                                  stops(linear->stops)});
        c.fill_rect(0, 0, w, h);
    } else if (const auto* radial = std::get_if<Radial>(&look)) {
        const auto cx = static_cast<float>(w / 2);
        const auto cy = static_cast<float>(h / 2);
        // The radius is half the diagonal, so the last colour is reached just at the corners.
        c.set_fill(canvas::Radial{cx, cy, cx, cy, static_cast<float>(std::hypot(w / 2, h / 2)), stops(radial->stops)});
        c.fill_rect(0, 0, w, h);
    } else {
        // std::get throws for any other alternative, so a new kind of look needs its own branch
        // above.
        pattern(c, std::get<Pattern>(look), w, h);
    }
    // Straight colour from the premultiplied pixels, rounded to nearest.
    std::vector<std::uint8_t> px = std::move(c).into_pixmap().data;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const unsigned a = px[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are equal.
        if (a == 0 || a == 255) continue;
        // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap matters when a channel exceeds its alpha, where the narrowing cast would wrap
        // round.
        for (std::size_t k = 0; k < 3; ++k)
            px[i + k] = static_cast<std::uint8_t>(std::min((px[i + k] * 255U + a / 2) / a, 255U));
    }
    return px;
}

}  // namespace kavro_text::backgrounds

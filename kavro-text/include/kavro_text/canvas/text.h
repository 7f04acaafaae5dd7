// One line of text on a canvas: glyph outlines placed in device pixels, the anchor of a shaped line by
// alignment and baseline, and measuring.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/fonts/shape.h"

#include <string_view>
#include <vector>

namespace kavro_text::canvas::text {

/// All in user units; ascent and box ascent are positive upwards.
struct TextMetrics {
    float width = 0;
    float ascent = 0;
    float descent = 0;
    float box_ascent = 0;
    float box_descent = 0;
    float box_left = 0;
    float box_right = 0;
    bool operator==(const TextMetrics&) const = default;
};

/// Pen start (x, y) of a shaped line anchored at (x, y), and the offsets (dx, dy).
struct Origin {
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 0;
};

/// The text shaped with the canvas state and anchored at user (x, y), as outlines in device pixels. `fill`
/// says the glyphs will be filled (small text is darkened, synthetic bold widened) rather than stroked. Empty
/// when the canvas has no font.
[[nodiscard]] std::vector<DrawnGlyph> glyphs(const Canvas& canvas, std::string_view text, bool fill, double x,
                                             double y);
[[nodiscard]] Origin origin(const Canvas& canvas, const fonts::shape::Shaped& shaped, double x, double y);
/// Advance width, font ascent and descent, and the ink box around the anchor; all zero without a font.
[[nodiscard]] TextMetrics measure(const Canvas& canvas, std::string_view text);

}  // namespace kavro_text::canvas::text

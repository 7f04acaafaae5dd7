// Speech bubbles behind a text: the twenty kinds (colours and space around the text), their outlines as canvas
// paths, the rectangle a painted bubble covers, and the painting of a bubble. Sizes scale with the font size.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::bubbles {

using layout::Rect;

struct BubbleDef {
    std::string fill;
    std::string ink;  ///< the colour of the text inside the bubble
    std::optional<std::string> outline;
    double pad_x = 0;  ///< font sizes added on the left and right of the text box
    double pad_y = 0;
    std::optional<std::string> accent;
    bool even_odd = false;
    bool operator==(const BubbleDef&) const = default;
};

/// The definition of a kind key ("speech", "tag" …); none for any other key.
[[nodiscard]] std::optional<BubbleDef> def(std::string_view kind);
/// The twenty kind keys in the order the panels show them.
[[nodiscard]] std::vector<std::string_view> kind_keys();
/// "Speech", "Sticky note" …; "Bubble" for a key without definition.
[[nodiscard]] std::string bubble_name(std::string_view kind);
/// Adds a closed polygon to the current path.
void poly(canvas::Canvas& c, const std::vector<std::pair<double, double>>& points);
void round_rect(canvas::Canvas& c, const Rect& r, double radius);
/// Adds the kind's outline around the body rectangle to the current path.
void shape(canvas::Canvas& c, std::string_view kind, const Rect& body, double fs);
/// The rectangle the painted bubble covers around a text box; none for a kind without definition.
[[nodiscard]] std::optional<Rect> bubble_rect(std::string_view kind, const Rect& text_box, double fs);
/// Paints the bubble around the text box; the canvas state is unchanged afterwards.
void paint_bubble(canvas::Canvas& c, std::string_view kind, const Rect& text_box, double fs);

}  // namespace kavro_text::bubbles

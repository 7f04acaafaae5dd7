// The CSS-like texts caption animations write into their effects, read for drawing: colours with the caption
// palette's variables, text-shadow lists, inset and polygon clip shapes and linear-gradient masks.
#pragma once

#include "kavro_text/canvas/color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::css {

/// What the palette variables and "currentColor" stand for.
struct Vars {
    std::string_view active;   ///< var(--cap-active)
    std::string_view text;     ///< var(--cap-text)
    std::string_view current;  ///< currentColor
};

/// The colour of a text: canvas colours, the palette variables, currentColor and colour mixes with
/// "transparent"; none when it does not read.
[[nodiscard]] std::optional<canvas::color::Rgba> color_of(std::string_view text, const Vars& vars);
/// A colour as a canvas colour text.
[[nodiscard]] std::string color_text(const canvas::color::Rgba& c);

/// One shadow of a text-shadow list; lengths in em.
struct Shadow {
    double x = 0, y = 0, blur = 0;
    canvas::color::Rgba color;
};
/// The shadows of a list, in order, for text of `em` pixels: each shadow's lengths (em, px or a bare number of
/// pixels) are its offsets across and down and its blur (0 when missing; further lengths are ignored), any other
/// item its colour (the last one; currentColor when it has none). A shadow whose colour does not read is left out.
[[nodiscard]] std::vector<Shadow> shadows_of(std::string_view text, const Vars& vars, double em);

/// A clip shape in a box: an inset rectangle or a polygon, in pixels of the box's coordinates.
struct Clip {
    std::vector<std::pair<double, double>> points;  ///< a closed polygon (four corners for an inset)
};
/// The shape of an "inset(…)" or "polygon(…)" text over the box (left, top, width, height) at font size `em`
/// pixels; none when it does not read.
[[nodiscard]] std::optional<Clip> clip_of(std::string_view text, double left, double top, double width, double height,
                                          double em);

/// A linear gradient across a box: from (x0, y0) to (x1, y1) with stops in 0..1.
struct Gradient {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::pair<float, canvas::color::Rgba>> stops;
};
/// One stop of a mask gradient: its place (0..1 of the line; none when it has none or it does not read) and how
/// opaque it is. Only the opacity counts: "transparent" is 0, a colour mix its share, any other colour 1.
struct MaskStop {
    std::optional<double> at;
    double alpha = 1;
    bool operator==(const MaskStop&) const = default;
};
[[nodiscard]] MaskStop mask_stop(std::string_view text);

/// The mask of a "linear-gradient(direction, stops…)" text over the box: black stops of the stops' opacity along
/// the line ("to top", "to left", "to right", else top to bottom); stop i of n without a place stands at
/// i / (n − 1) (at 0 when it is the only one), every place kept within 0..1. None when the text is no linear
/// gradient or has no stops.
[[nodiscard]] std::optional<Gradient> mask_gradient(std::string_view text, double left, double top, double width,
                                                    double height);

}  // namespace kavro_text::captions::css

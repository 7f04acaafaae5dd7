// Vertical text in columns, and the layout estimated without fonts.
#pragma once

#include "kavro_text/layout.h"

namespace kavro_text::layout::vertical {

/// Base metrics the vertical layout starts from: the base font string and its ascent and descent in pixels.
struct BaseFont {
    std::string font;
    double ascent = 0;
    double descent = 0;
};

/// Columns from the right, each source line starting a column; words never split.
[[nodiscard]] Layout vertical_layout(const BaseFont& base, std::string_view text, const model::Typography& typography,
                                     double width);
/// A layout made from fixed proportions of the font size, for when no face can be used.
[[nodiscard]] Layout estimate(const fonts::book::FontBook& book, std::string_view text,
                              const model::Typography& typography, double width);

}  // namespace kavro_text::layout::vertical

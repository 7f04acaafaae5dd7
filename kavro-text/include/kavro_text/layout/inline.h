// Measuring horizontal text with the real faces: pieces, span styles, shaping by runs, line breaking at the
// wrap width, word order of mixed-direction lines, alignment and line stacking.
#pragma once

#include "kavro_text/layout.h"

#include <optional>
#include <utility>

namespace kavro_text::layout::inline_ {

/// The layout measured with real faces; none when the item's font resolves to no face. Vertical typography
/// hands over to the vertical layout.
[[nodiscard]] std::optional<Layout> measure(const fonts::book::FontBook& book, std::string_view text,
                                            const model::Typography& typography,
                                            const std::vector<model::TextSpan>& spans, double width);
/// One width per extended grapheme cluster of `text`, letter spacing included.
[[nodiscard]] std::vector<double> grapheme_widths(const fonts::book::FontBook& book, const fonts::book::FontSpec& spec,
                                                  std::string_view text, bool rtl, double spacing);
/// The span style and font size of each piece, from the pieces' UTF-16 ranges in the typed text.
[[nodiscard]] std::vector<std::optional<std::pair<PieceStyle, double>>> piece_looks(
    const fonts::book::FontBook& book, const model::Typography& typography, const std::vector<model::TextSpan>& spans,
    const std::vector<std::pair<std::size_t, std::size_t>>& offsets);

}  // namespace kavro_text::layout::inline_

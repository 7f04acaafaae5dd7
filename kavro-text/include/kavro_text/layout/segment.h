// Cutting a text into lines, words and the units a character motion moves one by one; case modes; the first
// strong direction; and where each unit lies in the text as typed (UTF-16 offsets, for spans and cursors).
#pragma once

#include "kavro_text/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::layout::segment {

using model::TextCase;

struct SegmentWord {
    std::string text;                ///< after the case mode
    std::vector<std::string> units;  ///< the whole word when `whole`, else its grapheme clusters
    bool rtl = false;                ///< holds a right-to-left letter
    bool whole = false;              ///< shaped as a unit (Arabic, Indic, Thai and similar scripts)
    bool operator==(const SegmentWord&) const = default;
};
using SegmentLine = std::vector<SegmentWord>;

[[nodiscard]] std::string apply_case(std::string_view text, TextCase mode);
/// Lines at "\n", "\r\n" and a lone "\r"; empty lines stay.
[[nodiscard]] std::vector<std::string> split_lines(std::string_view text);
[[nodiscard]] bool is_word_space(char32_t c);
[[nodiscard]] std::vector<std::string> split_words(std::string_view line);
[[nodiscard]] bool needs_whole_word(std::string_view word);
[[nodiscard]] bool is_rtl_char(char32_t c);
[[nodiscard]] std::vector<SegmentLine> segment_text(std::string_view text, TextCase mode);
/// True for right-to-left, false for left-to-right, none when no letter decides.
[[nodiscard]] std::optional<bool> first_strong_direction(std::string_view text);
/// The UTF-16 range in the typed text of every unit `segment_text` makes, in order.
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> piece_offsets(std::string_view text, TextCase mode);

}  // namespace kavro_text::layout::segment

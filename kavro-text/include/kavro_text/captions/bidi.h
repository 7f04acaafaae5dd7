// Word direction of caption words and the display order of a line's words.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::bidi {

enum class Direction { Ltr = 0, Rtl = 1, Neutral = 2 };

/// The direction of a word from its first letter: right-to-left for Hebrew and Arabic script letters, neutral
/// for a word with no letter.
[[nodiscard]] Direction word_direction(std::string_view word);

/// The display order (left to right) of the words of one line, as indexes into `words`, in a paragraph of the
/// given direction. Runs of the other direction are reversed; numbers next to left-to-right words stay with them.
[[nodiscard]] std::vector<std::size_t> visual_order(std::span<const std::string> words, Direction paragraph);
[[nodiscard]] std::vector<std::size_t> visual_order(std::span<const Direction> directions,
                                                    const std::vector<bool>& has_digit, Direction paragraph);

}  // namespace kavro_text::captions::bidi

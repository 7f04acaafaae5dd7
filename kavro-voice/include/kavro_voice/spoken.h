// What a reader says aloud for a written word: numbers, money, percentages, ordinals and years written out, accents
// stripped, "&" read as AND, as upper-case words of the letters A to Z and the apostrophe. The word-timing model
// hears only those letters, so a script word is aligned as its spoken form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_voice::spoken {

/// The spoken pieces of a text, in order: each made only of A–Z and apostrophes, with at least one letter and no
/// apostrophe at either end. A text with nothing a reader would say gives an empty list.
[[nodiscard]] std::vector<std::string> spoken_letters(std::string_view text);

/// The English words of a number, upper case, one entry per word (101 gives ONE HUNDRED ONE).
[[nodiscard]] std::vector<std::string> cardinal(std::uint64_t n);

/// One word per character of a digit text; a character that is not an ASCII digit reads ZERO.
[[nodiscard]] std::vector<std::string> digits(std::string_view text);

}  // namespace kavro_voice::spoken

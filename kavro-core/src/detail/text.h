// Walking UTF-8 text: characters and Unicode white space (lengths and trims are in kavro_core/text.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_core::detail {

/// One UTF-8 character starting at a byte: its code point and its length in bytes. A byte that does not start a
/// well-formed sequence counts as one character of its own (U+FFFD), so walking text never stalls on bad input.
struct Char {
    char32_t cp;
    std::size_t len;
};

[[nodiscard]] Char char_at(std::string_view s, std::size_t i);

/// The number of characters (code points) of the text.
[[nodiscard]] std::size_t char_count(std::string_view s);

/// Unicode White_Space.
[[nodiscard]] bool is_white(char32_t c);

/// The text with its ASCII letters in lower case; every other byte unchanged.
[[nodiscard]] std::string ascii_lower(std::string_view s);

/// The text without white space at either end, cut to its first `max_chars` characters.
[[nodiscard]] std::string clean_name(std::string_view s, std::size_t max_chars);

}  // namespace kavro_core::detail

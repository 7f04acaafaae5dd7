// Small Unicode helpers over UTF-8 text: white space, decoding, lower-casing and grapheme boundaries.
#pragma once

#include "kavro_core/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::detail {

/// The character at byte `at` and the byte after it; invalid bytes read as U+FFFD one byte long.
using kavro_core::utf8::decode;
using kavro_core::utf8::Decoded;

[[nodiscard]] bool is_white_space(char32_t c);
/// Full Unicode lower-casing.
[[nodiscard]] std::string lower(std::string_view s);
/// Byte offsets at which the extended grapheme clusters of `s` begin, increasing.
[[nodiscard]] std::vector<std::size_t> grapheme_starts(std::string_view s);
/// The number of characters (code points) of `s`.
[[nodiscard]] std::size_t char_count(std::string_view s);
/// The first `n` characters of `s`.
[[nodiscard]] std::string_view first_chars(std::string_view s, std::size_t n);

}  // namespace kavro_text::detail

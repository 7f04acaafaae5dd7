// Small Unicode helpers over UTF-8 text: white space, decoding, UTF-16, lower-casing and grapheme boundaries.
#pragma once

#include "kavro_core/text.h"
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
/// The text as UTF-16 code units; a byte that starts no character reads as U+FFFD, one unit, as
/// `kavro_core::text::utf16_length` counts it.
using kavro_core::text::utf16;
/// Full Unicode lower-casing of UTF-16 text, the same in every locale.
[[nodiscard]] std::u16string lower(std::u16string_view s);
/// Byte offsets at which the extended grapheme clusters of `s` begin, increasing.
[[nodiscard]] std::vector<std::size_t> grapheme_starts(std::string_view s);
/// The number of characters (code points) of `s`.
[[nodiscard]] std::size_t char_count(std::string_view s);
/// The first `n` characters of `s`.
[[nodiscard]] std::string_view first_chars(std::string_view s, std::size_t n);

}  // namespace kavro_text::detail

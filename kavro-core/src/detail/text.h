// UTF-8 text helpers shared by the records that keep user-given names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro_core::detail {

/// The number of characters (code points) of UTF-8 text; a byte that does not start a well-formed sequence
/// counts as one character of its own.
[[nodiscard]] std::size_t char_count(std::string_view s);

/// The text without Unicode white space at either end, cut to its first `max_chars` characters.
[[nodiscard]] std::string clean_name(std::string_view s, std::size_t max_chars);

}  // namespace kavro_core::detail

#pragma once
// Counting the characters of UTF-8 text.

#include <cstddef>
#include <string_view>

namespace kavro_qm::detail {

/// The number of characters (code points) of UTF-8 text: every byte that does not continue a character.
[[nodiscard]] inline std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (const char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace kavro_qm::detail

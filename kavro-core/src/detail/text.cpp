/*
 * Decodes UTF-8 one character at a time; counting and cutting advance by the length each decode
 * gives, which is at least 1, so they end on malformed text too.
 */
#include "detail/text.h"

#include "kavro_core/text.h"

namespace kavro_core::detail {

Char char_at(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length; a continuation byte in first place gives 0.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, len};
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += char_at(s, i).len) ++n;
    return n;
}

bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string clean_name(std::string_view s, std::size_t max_chars) {
    const std::string_view t = text::trim(s);
    std::size_t cut = 0;
    // `cut` moves by whole characters, so a multi-byte one is not split.
    for (std::size_t n = 0; n < max_chars && cut < t.size(); ++n) cut += char_at(t, cut).len;
    return std::string(t.substr(0, cut));
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace kavro_core::detail

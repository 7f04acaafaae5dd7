/*
 * Text helpers that count and split the way JavaScript does: limits are in UTF-16 units, and
 * is_js_space decides what white space is for both one and words. Those two walk the text by
 * decoded code point, so a multi-byte character is never split.
 */
#include "kavro_ai/jstext.h"

#include <array>
#include <charconv>
#include <cmath>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

namespace kavro_ai::jstext {

std::string num(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    // Catches negative zero too, which to_chars would print as "-0".
    if (x == 0) return "0";
    // Fixed notation without a precision is the shortest text that reads back as x; the smallest subnormal
    // needs some 330 characters.
    std::array<char, 400> buf{};
    // Large values are written out in full, so 1e21 becomes a 1 and 21 zeros. No terminator is
    // written; r.ptr marks the end.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

std::string slice(std::string_view text, std::size_t limit) { return kavro_core::text::utf16_prefix(text, limit); }

std::string one(std::string_view text, std::size_t limit) {
    std::string out;
    bool pending = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto d = kavro_core::utf8::decode(text, at);
        const std::string_view piece = text.substr(at, d.next - at);
        at = d.next;
        if (is_js_space(d.c)) {
            pending = true;
            continue;
        }
        // A space is written only once another character follows, so runs at either end vanish: "
        // a \n b " gives "a b".
        if (pending && !out.empty()) out += ' ';
        pending = false;
        out += piece;
    }
    return slice(out, limit);
}

std::string stringify(const boost::json::value& value) { return kavro_core::json::to_text(value); }

bool is_js_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The views point into text, so the caller must keep it alive.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool in_word = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto d = kavro_core::utf8::decode(text, at);
        if (is_js_space(d.c)) {
            if (in_word) out.push_back(text.substr(start, at - start));
            in_word = false;
        } else if (!in_word) {
            start = at;
            in_word = true;
        }
        at = d.next;
    }
    if (in_word) out.push_back(text.substr(start));
    return out;
}

}  // namespace kavro_ai::jstext

/*
 * Counts, cuts and converts UTF-8 text by UTF-16 units, trims its ends, checks font family names
 * and replaces substrings. The loops let the decoder say where the next character starts, so they
 * move by whole characters and not by bytes. The trims copy nothing: they return views into the
 * caller's text, which must outlive them. The functions that build new text return strings of
 * their own.
 */
#include "kavro_core/text.h"

#include "detail/text.h"
#include "kavro_core/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace kavro_core::text {

// U+FFFF still fits one unit; from U+10000 up a character needs a surrogate pair.
std::size_t utf16_units(char32_t c) { return c >= 0x10000 ? 2 : 1; }

std::string utf16_prefix(std::string_view s, std::size_t limit) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const utf8::Decoded c = utf8::decode(s, i);
        const std::size_t w = utf16_units(c.c);
        // Stopping before the character that would pass the limit keeps surrogate pairs whole.
        // With limit 4, "a" and two emoji give 1 + 2 = 3 units, and the second emoji is left out
        // because 3 + 2 > 4.
        if (units + w > limit) break;
        units += w;
        i = c.next;
    }
    return std::string(s.substr(0, i));
}

std::size_t utf16_length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded c = utf8::decode(s, i);
        n += utf16_units(c.c);
        i = c.next;
    }
    return n;
}

std::u16string utf16(std::string_view s) {
    std::u16string out;
    // Enough for well-formed text: one to three bytes become one unit, and four bytes become two.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        if (d.c >= 0x10000) {
            // U+1F600 gives v = 0xF600: the upper ten bits make 0xD83D and the lower ten make
            // 0xDE00.
            const char32_t v = d.c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.c));
        }
        i = d.next;
    }
    return out;
}

std::string_view trim(std::string_view s) {
    // The size marks "nothing found yet", since no character can start there.
    std::size_t begin = s.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const detail::Char c = detail::char_at(s, i);
        if (!detail::is_white(c.cp)) {
            if (begin == s.size()) begin = i;
            end = i + c.len;
        }
        i += c.len;
    }
    // Text that is empty or all white leaves end at 0, so the result is an empty view at the start
    // of s.
    if (begin >= end) return s.substr(0, 0);
    return s.substr(begin, end - begin);
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const detail::Char c = detail::char_at(s, i);
        i += c.len;
        // Set after i has moved on, so end lies just past the last character that is not white.
        if (!detail::is_white(c.cp)) end = i;
    }
    return s.substr(0, end);
}

namespace {

// U+FEFF lacks the Unicode White_Space property, so it is tested by itself.
bool is_white_or_bom(UChar32 c) { return c == 0xFEFF || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }

std::string_view trim_bytes(std::string_view s, std::string_view bytes) {
    const auto first = s.find_first_not_of(bytes);
    if (first == std::string_view::npos) return s.substr(0, 0);
    // One kept byte was found from the front, so the search from the back finds one too and the
    // subtraction cannot wrap.
    return s.substr(first, s.find_last_not_of(bytes) - first + 1);
}

}  // namespace

std::string_view trim_white_or_bom(std::string_view s) {
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t from = 0;
    while (from < n) {
        std::int32_t next = from;
        UChar32 c = 0;
        U8_NEXT(s.data(), next, n, c);
        // U8_NEXT gives a negative value for ill-formed bytes; they end the trim and stay in the
        // text.
        if (c < 0 || !is_white_or_bom(c)) break;
        from = next;
    }
    std::int32_t to = n;
    // The backward pass stops at from, so all-white text ends as an empty view.
    while (to > from) {
        std::int32_t prev = to;
        UChar32 c = 0;
        U8_PREV(s.data(), from, prev, c);
        if (c < 0 || !is_white_or_bom(c)) break;
        to = prev;
    }
    return s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

std::string_view trim_ascii(std::string_view s) { return trim_bytes(s, " \t\n\v\f\r"); }

std::string_view trim_space_tab_newline(std::string_view s) { return trim_bytes(s, " \t\r\n"); }

bool is_font_family_name(std::string_view s) {
    if (trim(s).empty() || utf16_length(s) > 60) return false;
    for (std::size_t i = 0; i < s.size();) {
        const detail::Char c = detail::char_at(s, i);
        i += c.len;
        if (c.cp == ' ' || c.cp == '\'' || c.cp == '&' || c.cp == '.' || c.cp == '-') continue;
        // A byte that starts no well-formed character reads as U+FFFD, which is no letter: refused.
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c.cp));
        // Letters and numbers of any script pass, so "Noto Sans 2" is accepted. "A_B" is refused,
        // and so is a separate combining accent, which is neither letter nor number.
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) == 0) return false;
    }
    return true;
}

std::string replace_every(std::string_view text, std::string_view what, std::string_view with) {
    // An empty search text would be found at the same place again and again, and the loop would
    // not end.
    if (what.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit = text.find(what); hit != std::string_view::npos; hit = text.find(what, at)) {
        out.append(text.substr(at, hit - at)).append(with);
        // The search goes on behind the match, so inserted text is not searched: "aaa" with "aa"
        // replaced by "b" gives "ba".
        at = hit + what.size();
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace kavro_core::text

/*
 * Walks UTF-8 text with ICU's macros, one character at a time where white space or validity
 * matters. The trimming and word splitting rest on two probes, one looking forward and one
 * backward, that return a byte length to step over or 0 to stop. Ill-formed bytes count as text,
 * not as space. Functions that return views point into the caller's string, which must outlive
 * them.
 */
#include "detail/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace vellumrig_captions::detail {
namespace {

// Length in bytes of the white-space character that ends just before `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
    // U8_PREV moves j back to the character's first byte, so the distance from j to `end` is its
    // length.
    std::int32_t j = static_cast<std::int32_t>(end);
    UChar32 c = 0;
    U8_PREV(s.data(), 0, j, c);
    return c >= 0 && u_isUWhiteSpace(c) ? end - static_cast<std::size_t>(j) : 0;
}

}  // namespace

// Byte `i` must lie inside `s`, because U8_NEXT reads it without a check; the callers here test
// that first.
std::size_t space_at(std::string_view s, std::size_t i) {
    std::int32_t j = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(s.data(), j, static_cast<std::int32_t>(s.size()), c);
    return c >= 0 && u_isUWhiteSpace(c) ? static_cast<std::size_t>(j) - i : 0;
}

std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (const std::size_t n = space_at(s, i); n > 0) {
            i += n;
            continue;
        }
        // The scan below may step by single bytes: a probe that lands inside a multi-byte
        // character finds an ill-formed sequence and returns 0, so no character is split.
        std::size_t j = i;
        while (j < s.size() && space_at(s, j) == 0) ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The macro does not check its argument, so `c` must be a valid code point; four bytes hold the
// longest form.
void append_utf8(std::string& out, std::int32_t c) {
    char buf[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(buf, static_cast<std::size_t>(n));
}

void append_text_char(std::string& out, std::int32_t c) {
    switch (c) {
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '&':
            out += "&amp;";
            return;
        case '{':
            // Cue text takes "{\an8}" for an override block; in these formats it is the words of the file.
            out += "&#123;";
            return;
        default:
            append_utf8(out, c);
    }
}

std::string utf8_repaired(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto n = static_cast<std::int32_t>(s.size());
    std::int32_t i = 0;
    while (i < n) {
        const std::int32_t from = i;
        UChar32 c = 0;
        U8_NEXT(s.data(), i, n, c);
        // U8_NEXT has already moved i past the bad bytes, so each ill-formed sequence adds one
        // U+FFFD and reading goes on after it.
        if (c < 0)
            append_utf8(out, 0xFFFD);
        else
            out.append(s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(i - from)));
    }
    return out;
}

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        const std::size_t n = space_before(s, end);
        if (n == 0) break;
        end -= n;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
    // With the end trimmed first, text of white space alone is already empty and the loop below
    // does not run.
    s = trim_end(s);
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t n = space_at(s, start);
        if (n == 0) break;
        start += n;
    }
    return s.substr(start);
}

std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t lf = s.find('\n', from);
        if (lf == std::string_view::npos) {
            // The rest is added even when empty: "a\n" gives "a" and "", and an empty text gives
            // one empty line. A carriage return at its end stays.
            out.push_back(s.substr(from));
            return out;
        }
        std::string_view line = s.substr(from, lf - from);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        from = lf + 1;
    }
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        const std::size_t k = s.find(from, i);
        if (k == std::string_view::npos) break;
        out.append(s.substr(i, k - i)).append(to);
        // Continues behind the match in `s`, so inserted text is not searched again: "aaa" with
        // "aa" replaced by "b" gives "ba".
        i = k + from.size();
    }
    out.append(s.substr(i));
    return out;
}

}  // namespace vellumrig_captions::detail

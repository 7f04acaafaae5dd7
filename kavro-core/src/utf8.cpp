/*
 * Decodes, encodes, repairs, counts and cuts UTF-8, and prepares text for display. decode and
 * lossy check sequences strictly and replace a bad byte with U+FFFD, moving on by one byte, so
 * both give the same characters for damaged input. count, first and last only look for bytes that
 * are not continuation bytes, which matches the decoded characters when the text is well formed.
 * quotable builds on decode and escapes what would be invisible or would disturb the line.
 */
#include "kavro_core/utf8.h"

namespace kavro_core::utf8 {

namespace {

/// Length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // Includes the bounds check, so a sequence cut off by the end of the text counts as malformed.
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        // Below 0x90 the value would fit in three bytes; after 0xF4, 0x90 and above would pass
        // U+10FFFF.
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
        return 4;
    }
    return 0;
}

}  // namespace

// Needs at < s.size(). Each result moves on by at least one byte, so loops over next come to an
// end.
Decoded decode(std::string_view s, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c0 = b(at);
    if (c0 < 0x80) {
        return {c0, at + 1};
    }
    int len = c0 >= 0xF5 ? 0 : c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC2 ? 2 : 0;
    if (len == 0 || at + static_cast<std::size_t>(len) > s.size()) {
        return {0xFFFD, at + 1};
    }
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
    char32_t c = c0 & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        unsigned char ci = b(at + static_cast<std::size_t>(i));
        if ((ci & 0xC0) != 0x80) {
            return {0xFFFD, at + 1};
        }
        c = c << 6 | (ci & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF. Two-byte sequences need no
    // test, as lead bytes below 0xC2 were already turned away.
    if ((len == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) {
        return {0xFFFD, at + 1};
    }
    return {c, at + static_cast<std::size_t>(len)};
}

// Surrogates and values past U+10FFFF are written as U+FFFD, so what is added is well-formed
// UTF-8.
void append(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Counts as decode steps, each bad byte as one character. A lone 0x80 is 1 here but 0 in count.
std::size_t decoded_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at = decode(text, at).next) ++n;
    return n;
}

// A cut-off sequence gives one replacement per byte: E2 82 at the end becomes two.
std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = sequence_length(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::size_t count(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        n += continuation(c) ? 0 : 1;
    }
    return n;
}

// Walks back until n lead bytes are passed, so the result doesn't start inside a character. A text
// with fewer characters is returned whole.
std::string_view last(std::string_view text, std::size_t n) {
    std::size_t at = text.size();
    while (n > 0 && at > 0) {
        --at;
        if (!continuation(text[at])) {
            --n;
        }
    }
    return text.substr(at);
}

std::string_view first(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (!continuation(text[at])) {
            // Stops at the lead byte after the nth character, not at the nth itself, so that
            // character keeps its continuation bytes.
            if (n == 0) break;
            --n;
        }
        ++at;
    }
    return text.substr(0, at);
}

// The marks, embeddings, overrides and isolates that change the order in which bidirectional text
// is shown.
bool steers_direction(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

namespace {

void append_shown(std::string& out, char32_t c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    switch (c) {
        case U'\n':
            out += "\\n";
            return;
        case U'\r':
            out += "\\r";
            return;
        case U'\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || steers_direction(c)) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += DIGITS[(c >> shift) & 0xF];
        }
        return;
    }
    append(out, c);
}

}  // namespace

// Shortens to the first two thirds or so and the last third of most, with an ellipsis between.
// With most 9 and 20 characters, it shows 0 to 5 and 17 to 19. The limit counts characters before
// escaping, so the result can be longer.
std::string quotable(std::string_view text, std::size_t most) {
    // Has to count by decode as the loop does, or index and the start of the tail would drift
    // apart on malformed text.
    const std::size_t characters = decoded_count(text);
    const std::size_t tail = characters > most ? most / 3 : 0;
    const std::size_t head = characters > most ? most - tail : characters;
    std::string out;
    std::size_t index = 0;
    for (std::size_t at = 0; at < text.size(); ++index) {
        const auto d = decode(text, at);
        at = d.next;
        if (index < head || index >= characters - tail) {
            append_shown(out, d.c);
        } else if (index == head) {
            out += "\u2026";
        }
    }
    return out;
}

}  // namespace kavro_core::utf8

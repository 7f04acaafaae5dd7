#include "kavro_core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kavro_core;

namespace {
constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD
std::string r(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += R;
    return s;
}
}  // namespace

TEST(Utf8Lossy, KeepsWellFormedTextAndReplacesEachBadByte) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ascii", "plain.mp4", "plain.mp4"},
        {"two to four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
        {"lone continuation", "a\x80z", "a" + r(1) + "z"},
        {"overlong slash", "\xC0\xAF", r(2)},
        {"overlong three bytes", "\xE0\x80\xAF", r(3)},
        {"overlong four bytes", "\xF0\x80\x80\xAF", r(4)},
        {"surrogate", "\xED\xA0\x80", r(3)},
        {"last before surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r(4)},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"cut off at the end", "ab\xE2\x82", "ab" + r(2)},
        {"never in UTF-8", "\xFE\xFF", r(2)},
        {"lead bytes past F4", "\xF5\x80\x80\x80 \xFF\x80\x80", r(4) + " " + r(3)},
    };
    // The characters `decode` reads, written out again, are the lossy text: both see the same bad bytes.
    const auto decoded = [](std::string_view in) {
        std::string out;
        for (std::size_t at = 0; at < in.size();) {
            const utf8::Decoded d = utf8::decode(in, at);
            const auto c = static_cast<std::uint32_t>(d.c);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
            } else if (c < 0x10000) {
                out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                        static_cast<char>(0x80 | (c & 0x3F))};
            } else {
                out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                        static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
            }
            at = d.next;
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::lossy(c.in), c.out);
        EXPECT_EQ(decoded(c.in), c.out);
    }
}

TEST(Utf8Ends, TheFirstAndLastCharactersNeverSplitOne) {
    struct Case {
        const char* text;
        std::size_t n;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"abc", 2, "ab", "bc"},
        {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9", "\xC3\xA9"},
        {"a\xF0\x9F\x8E\xAC"
         "b",
         2, "a\xF0\x9F\x8E\xAC",
         "\xF0\x9F\x8E\xAC"
         "b"},
        {"ab", 5, "ab", "ab"},
        {"ab", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kavro_core::utf8::first(c.text, c.n), c.first);
        EXPECT_EQ(kavro_core::utf8::last(c.text, c.n), c.last);
    }
}

TEST(Utf8Append, WritesEachLengthAndReplacesWhatIsNoCharacter) {
    struct Case {
        char32_t c;
        std::string_view bytes;
    };
    const Case cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},    // half a surrogate pair
        {0xDFFF, "\xEF\xBF\xBD"},    //
        {0x110000, "\xEF\xBF\xBD"},  // above the last code point
    };
    for (const auto& c : cases) {
        std::string out = "x";
        kavro_core::utf8::append(out, c.c);
        EXPECT_EQ(out.substr(1), c.bytes) << std::hex << static_cast<std::uint32_t>(c.c);
        // What it writes reads back as the same character.
        if (c.bytes != "\xEF\xBF\xBD") {
            EXPECT_EQ(kavro_core::utf8::decode(out, 1).c, c.c);
        }
    }
}

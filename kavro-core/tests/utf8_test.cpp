/*
 * Checks the UTF-8 helpers against tables of exact bytes: replacing bad bytes, reading and writing
 * single characters, cutting text at either end, and making outside text fit to show. Reading and
 * writing are tested against each other, so a change to what counts as a bad byte has to be made
 * in both the lossy text and the decoder. Bytes are spelled as hex escapes where the exact
 * encoding matters.
 */
#include "kavro_core/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kavro_core;

namespace {
constexpr std::string_view R = "\xEF\xBF\xBD";  // U+FFFD
// Expected output for n bad bytes in a row: one U+FFFD for each byte, not one for the whole broken
// sequence.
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
    // A broken sequence isn't skipped as a unit: E2 82 at the end lacks its third byte and gives
    // two replacements. The surrogate rows sit on the border: ED 9F BF is U+D7FF and stays, ED A0
    // 80 would be U+D800 and becomes three.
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
        // The loop has no step of its own. It ends only because `next` lies past `at`, for a bad
        // byte too.
        for (std::size_t at = 0; at < in.size();) {
            const utf8::Decoded d = utf8::decode(in, at);
            const auto c = static_cast<std::uint32_t>(d.c);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                // The shift binds tighter than the `|`. For U+00E9, 0xE9 >> 6 is 3, giving C3, and
                // the low six bits are 0x29, giving A9.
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
    // The count is in characters, not bytes: 1 takes both bytes of C3 A9. A count past the end
    // gives the whole text. The literals are split before "b" because a hex escape would otherwise
    // swallow it as another digit.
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
    // The values sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and
    // 10000.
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
        // Starts from text that isn't empty; `substr(1)` and the decode at offset 1 step over the
        // "x".
        std::string out = "x";
        kavro_core::utf8::append(out, c.c);
        EXPECT_EQ(out.substr(1), c.bytes) << std::hex << static_cast<std::uint32_t>(c.c);
        // What it writes reads back as the same character.
        if (c.bytes != "\xEF\xBF\xBD") {
            // Replaced inputs are left out, since D800 would read back as U+FFFD.
            EXPECT_EQ(kavro_core::utf8::decode(out, 1).c, c.c);
        }
    }
}

// Outside text repeated in a sentence or a log line can neither break the line, nor turn the words after it around,
// nor flood the answer.
TEST(Utf8Quotable, ShowsControlAndDirectionCharactersEscapedAndShortensALongText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The "nul" row passes its length, as a plain literal would end at the zero byte. Arabic
    // letters stay as they are; only the invisible direction marks are escaped.
    const Case cases[] = {
        {"seconds", "seconds"},
        {"caf\u00e9 \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u65e5\u672c",
         "caf\u00e9 \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u65e5\u672c"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"x\x1b[31mred\x1b[0m", "x\\u001B[31mred\\u001B[0m"},
        {std::string("nul\0here", 8), "nul\\u0000here"},
        {"del\x7f c1\xc2\x85", "del\\u007F c1\\u0085"},
        {"evil\u202efdp.exe", "evil\\u202Efdp.exe"},
        {"\u200e\u200f\u061c\u202a\u2066\u2069", "\\u200E\\u200F\\u061C\\u202A\\u2066\\u2069"},
        {"line\u2028para\u2029", "line\\u2028para\\u2029"},
        {"bad\xff", "bad" + std::string(R)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8::quotable(c.text), c.shown);
    }
    // Past the limit: the first two thirds and the last third of it, a long name's end still shown.
    EXPECT_EQ(utf8::quotable(std::string(80, 'a')), std::string(80, 'a'));
    // Of a limit of 80, the tail gets 80 / 3 = 26 characters (23 "a" and "end") and the head the
    // other 54. The ellipsis comes on top of the limit.
    EXPECT_EQ(utf8::quotable(std::string(1'000'000, 'a') + "end", 80),
              std::string(54, 'a') + "\u2026" + std::string(23, 'a') + "end");
    // Seven characters in 13 bytes against a limit of 6: four are kept in front and two at the
    // end, the last being the newline, which is escaped after the cut.
    EXPECT_EQ(utf8::quotable("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\n", 6), "\u00e9\u00e9\u00e9\u00e9\u2026\u00e9\\n");
    // The limit counts what was sent, not the escapes shown for it.
    EXPECT_EQ(utf8::quotable(std::string(10, '\x01'), 10), std::string("\\u0001\\u0001\\u0001\\u0001\\u0001\\u0001"
                                                                       "\\u0001\\u0001\\u0001\\u0001"));
}

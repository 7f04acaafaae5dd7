/*
 * Pins down how UTF-8 text is measured, cut and converted in UTF-16 units, and which characters
 * the trims and the font name check accept. Length, prefix, UTF-16 form and ICU string must all
 * read malformed bytes alike, because an offset counted by one is only useful in another when they
 * agree. The tests are tables of cases, with bytes written as escapes so that malformed input
 * stays visible.
 */
#include "kavro_core/text.h"

#include "kavro_core/icu_text.h"

#include <gtest/gtest.h>

namespace kavro_core::text {
namespace {

// The limit counts UTF-16 units, not bytes or characters. In "ab" plus the smile, the letters use
// 2 units and the smile needs 2 more, so a limit of 3 gives "ab" and a limit of 4 gives
// everything.
TEST(Utf16Prefix, CutsBetweenWholeCharacters) {
    struct Case {
        std::string in;
        std::size_t limit;
        std::string want;
    };
    const std::string smile = "\xF0\x9F\x98\x80";  // outside the Basic Multilingual Plane: 2 units
    const Case cases[] = {
        {std::string(250, 'a'), 200, std::string(200, 'a')},
        {"ab" + smile, 3, "ab"},
        {"ab" + smile, 4, "ab" + smile},
        {"a" + smile + "b", 2, "a"},  // a pair is never split
        {"a" + smile + "b", 3, "a" + smile},
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf16_prefix(c.in, c.limit), c.want);
    }
}

TEST(Utf16Length, CountsSurrogatePairsTwice) {
    struct Case {
        std::string in;
        std::size_t want;
    };
    // The accented letters take two bytes but one unit, so five bytes count 3. The literal with
    // \xFF is broken before its "a" because a hex escape swallows every hex digit after it; the
    // malformed cases further down are split for the same reason.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},
        {"a\xF0\x9F\x98\x80", 3},
        {"\xFF"
         "a",
         2},  // a byte that starts no character counts one unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf16_length(c.in), c.want);
    }
}

// Each byte that starts no well-formed sequence is one U+FFFD, one unit, as the text engine's UTF-16 text holds
// it: the length and the prefix read the same characters.
TEST(Utf16Length, EachByteOfAMalformedSequenceIsOneUnit) {
    struct Case {
        const char* what;
        std::string in;
        std::size_t length;
        std::size_t limit;
        std::string prefix;
    };
    // The prefix returns the original bytes, not U+FFFD in their place. For the cut-off pair, "a"
    // is one unit and each of its three bytes another, 4 in all, and a limit of 2 ends after F0. A
    // limit may therefore fall inside a malformed sequence, but not inside a well-formed one.
    const Case cases[] = {
        {"overlong slash",
         "\xC0\xAF"
         "a",
         3, 1, "\xC0"},
        {"overlong NUL in three bytes", "\xE0\x80\x80", 3, 2, "\xE0\x80"},
        {"surrogate",
         "\xED\xA0\x80"
         "b",
         4, 3, "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4, 2, "\xF4\x90"},
        {"lead byte F5", "\xF5\x80\x80\x80", 4, 2, "\xF5\x80"},
        {"lead byte FF", "\xFF\x80\x80", 3, 1, "\xFF"},
        {"cut-off pair", "a\xF0\x9F\x98", 4, 2, "a\xF0"},
        {"cut-off at the end", "\xC3", 1, 0, ""},
        {"stray continuation", "\x80\xBF", 2, 1, "\x80"},
        {"bad byte before a pair", "\xFF\xF0\x9F\x98\x80", 3, 2, "\xFF"},  // the pair is never split
        {"well-formed after bad", "\xC0\xC3\xA9", 2, 2, "\xC0\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16_length(c.in), c.length);
        EXPECT_EQ(utf16_prefix(c.in, c.limit), c.prefix);
    }
}

// The UTF-16 form of a text, and the ICU string made from it, hold one U+FFFD for each byte that starts no
// well-formed sequence, as the length counts them; the text after the bad bytes keeps its place.
TEST(Utf16, EachMalformedByteIsOneReplacementUnit) {
    constexpr char16_t R = 0xFFFD;
    struct Case {
        const char* what;
        std::string in;
        std::u16string want;
    };
    // Decoders often put a single U+FFFD for a cut-off sequence such as E2 82; here it must give
    // two, one for each byte. With a single one, the text after it would sit one unit earlier than
    // utf16_length says.
    const Case cases[] = {
        {"cut-off two-byte sequence",
         "\xC3"
         "ab",
         {R, u'a', u'b'}},
        {"cut-off three-byte sequence",
         "\xE2\x82"
         "ab",
         {R, R, u'a', u'b'}},
        {"cut-off four-byte sequence",
         "\xF0\x9F\x98"
         "ab",
         {R, R, R, u'a', u'b'}},
        {"cut-off sequence at the end", "a\xF0\x9F\x98", {u'a', R, R, R}},
        {"lone continuation bytes",
         "\x80\xBF"
         "ab",
         {R, R, u'a', u'b'}},
        {"lead byte F5",
         "\xF5\x80\x80\x80"
         "ab",
         {R, R, R, R, u'a', u'b'}},
        {"lead byte FF",
         "\xFF"
         "ab",
         {R, u'a', u'b'}},
        {"overlong two-byte form",
         "\xC0\xAF"
         "ab",
         {R, R, u'a', u'b'}},
        {"overlong three-byte form",
         "\xE0\x80\xAF"
         "ab",
         {R, R, R, u'a', u'b'}},
        {"surrogate",
         "\xED\xA0\x80"
         "ab",
         {R, R, R, u'a', u'b'}},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80"
         "ab",
         {R, R, R, R, u'a', u'b'}},
        {"well-formed text after bad bytes", "\xE2\x82\xC3\xA9\xF0\x9F\x98\x80", {R, R, 0xE9, 0xD83D, 0xDE00}},
        {"well-formed text", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", {0xE9, u't', 0xE9, u' ', 0xD83D, 0xDE00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16(c.in), c.want);
        EXPECT_EQ(utf16_length(c.in), c.want.size());
        const icu::UnicodeString u = icu_text::from_utf8(c.in);
        // The length is passed along because ICU's buffer need not end in a NUL.
        EXPECT_EQ(std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length())), c.want);
    }
}

// The rules differ in what they count as white: `trim` takes Unicode spaces but leaves a byte
// order mark, trim_white_or_bom takes both, trim_ascii leaves the no-break space, and
// trim_space_tab_newline leaves even \v and \f. Swapping one for another changes results, and the
// cases are chosen to show where.
TEST(Trims, EachRuleKeepsWhatTheOthersRemove) {
    using Trim = std::string_view (*)(std::string_view);
    struct Case {
        const char* rule;
        Trim trim;
        std::string in;
        std::string want;
    };
    const std::string nbsp = "\xC2\xA0";
    const std::string ideographic = "\xE3\x80\x80";
    const std::string bom = "\xEF\xBB\xBF";
    // Text made only of removable characters gives an empty result under each rule. The \xFF case
    // shows that a malformed byte is not white space and stops the trim, so the space behind it
    // stays.
    const Case cases[] = {
        {"white space", trim, " \t\n\v\f\r a b \r\n", "a b"},
        {"white space", trim, nbsp + ideographic + "a" + nbsp, "a"},
        {"white space", trim, bom + "a", bom + "a"},
        {"white space", trim, " \t ", ""},
        {"white space at the end", trim_end, " a\t" + nbsp + ideographic + "\n", " a"},
        {"white space at the end", trim_end, nbsp + "a " + bom, nbsp + "a " + bom},
        {"white space at the end", trim_end, " \r\n ", ""},
        {"white space or bom", trim_white_or_bom, bom + nbsp + "a " + bom, "a"},
        {"white space or bom", trim_white_or_bom, "\xFF a ", "\xFF a"},
        {"white space or bom", trim_white_or_bom, "", ""},
        {"ascii", trim_ascii, " \t\n\v\f\r a b \r\n", "a b"},
        {"ascii", trim_ascii, nbsp + "a ", nbsp + "a"},
        {"ascii", trim_ascii, "\v\f", ""},
        {"space tab newline", trim_space_tab_newline, " \t\r\na\n", "a"},
        {"space tab newline", trim_space_tab_newline, "\va\f", "\va\f"},
        {"space tab newline", trim_space_tab_newline, nbsp + "a", nbsp + "a"},
        {"space tab newline", trim_space_tab_newline, "\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": \"" + c.in + "\"");
        EXPECT_EQ(c.trim(c.in), c.want);
    }
}

// Spaces around a name are accepted, but a name of spaces alone is not.
TEST(IsFontFamilyName, LettersDigitsAndAFewMarks) {
    for (const char* yes :
         {"Noto Sans", "  Arial  ", "Bell MT", "O'Hara & Co.", "Source-Serif 4", "\xE6\x80\x9D\xE6\xBA\x90"}) {
        EXPECT_TRUE(is_font_family_name(yes)) << yes;
    }
    // Made of letters only, so its length of 61 is the one thing that can refuse it.
    const std::string too_long(61, 'a');
    for (const std::string& no : {std::string(""), std::string("   "), std::string("Bad;Font"), std::string("a/b"),
                                  too_long, std::string("x\xFF")}) {
        EXPECT_FALSE(is_font_family_name(no)) << no;
    }
    EXPECT_EQ(trim("\xC2\xA0 a b \t"), "a b");
}

}  // namespace
}  // namespace kavro_core::text

#include "kavro_core/text.h"

#include <gtest/gtest.h>

namespace kavro_core::text {
namespace {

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
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf16_prefix(c.in, c.limit), c.want);
    }
}

TEST(IsFontFamilyName, LettersDigitsAndAFewMarks) {
    for (const char* yes :
         {"Noto Sans", "  Arial  ", "Bell MT", "O'Hara & Co.", "Source-Serif 4", "\xE6\x80\x9D\xE6\xBA\x90"}) {
        EXPECT_TRUE(is_font_family_name(yes)) << yes;
    }
    const std::string too_long(61, 'a');
    for (const std::string& no : {std::string(""), std::string("   "), std::string("Bad;Font"), std::string("a/b"),
                                  too_long, std::string("x\xFF")}) {
        EXPECT_FALSE(is_font_family_name(no)) << no;
    }
    EXPECT_EQ(trim("\xC2\xA0 a b \t"), "a b");
}

}  // namespace
}  // namespace kavro_core::text

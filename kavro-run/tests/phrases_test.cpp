#include <gtest/gtest.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>

namespace {

using kavro_run::phrases::ScriptWord;
using kavro_run::phrases::tokenize_words;

TEST(ScriptWords, RunsBetweenScriptWhiteSpaceWithUtf16Offsets) {
    struct Case {
        std::string text;
        std::vector<ScriptWord> words;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\n\u3000\uFEFF", {}},
        {"hello world", {{"hello", 0, 5}, {"world", 6, 11}}},
        {"  a\u00A0b\u2028c ", {{"a", 2, 3}, {"b", 4, 5}, {"c", 6, 7}}},
        // A character outside the Basic Multilingual Plane counts two units; U+200B is no white space.
        {"\U0001F600x y\u200Bz", {{"\U0001F600x", 0, 3}, {"y\u200Bz", 4, 7}}},
        {"it's, \"done\".", {{"it's,", 0, 5}, {"\"done\".", 6, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokenize_words(c.text), c.words);
    }
}

TEST(ScriptText, WhiteSpaceSetAndSurrogatesBackToText) {
    for (char32_t c : {0x09, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF})
        EXPECT_TRUE(kavro_run::js::is_space(c)) << static_cast<unsigned>(c);
    for (char32_t c : {0x08, 0x0E, 0x85, 0x180E, 0x200B, 0x1F600, 0x61})
        EXPECT_FALSE(kavro_run::js::is_space(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(kavro_run::js::utf8_of(u"a\U0001F600b"), "a\U0001F600b");
    const std::u16string lone = {u'a', 0xD83D, u'b', 0xDE00};
    EXPECT_EQ(kavro_run::js::utf8_of(lone), "a\uFFFDb\uFFFD");
    EXPECT_EQ(kavro_run::js::trim(u"\u3000 x y\n"), u"x y");
}

}  // namespace

TEST(ScriptText, CutsAtUtf16UnitsWithLoneSurrogatesReplaced) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string head;
        std::string tail;
    };
    const std::vector<Case> cases = {
        {"", 3, "", ""},
        {"abc", 0, "", ""},
        {"abc", 2, "ab", "bc"},
        {"abc", 9, "abc", "abc"},
        // The emoji is two units: a cut through it leaves one half, which reads as U+FFFD.
        {"\U0001F600xy", 1, "\uFFFD", "y"},
        {"\U0001F600xy", 2, "\U0001F600", "xy"},
        {"xy\U0001F600", 1, "x", "\uFFFD"},
        {"\U0001F600xy", 4, "\U0001F600xy", "\U0001F600xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.count));
        EXPECT_EQ(kavro_run::js::slice16(c.text, c.count), c.head);
        EXPECT_EQ(kavro_run::js::tail16(c.text, c.count), c.tail);
    }
}

TEST(ScriptWords, AlignableWhenTheDecompositionHoldsAsciiLettersOrDigits) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"hello", true},         {"4", true},           {"Caf\u00E9", true}, {"na\u00EFve", true},
        {"\uFF21", true},        {"\u2014", false},     {"\u2026", false},   {"\u043F\u0440\u0438", false},
        {"\u6771\u4EAC", false}, {"\U0001F600", false}, {"", false},         {"--", false},
    };
    for (const auto& [token, alignable] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(kavro_run::phrases::is_alignable_token(token), alignable);
    }
}

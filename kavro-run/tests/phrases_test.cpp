/*
 * Feeds short literal texts to the script text helpers, the word splitter and the phrase cutter,
 * and compares each result with hand-worked values. Offsets and counts are UTF-16 code units
 * although the texts are UTF-8, so many cases hold an emoji, which takes two units. The layers
 * build on each other: white space decides the words, words carry offsets, and phrases are ranges
 * of words that are finally written as JSON. Most tests are tables, with a trace that names the
 * failing row.
 */
#include <gtest/gtest.h>
#include <kavro_run/js.h>
#include <kavro_run/phrases.h>

#include <kavro_core/json.h>

namespace {

using kavro_run::phrases::ScriptWord;
using kavro_run::phrases::tokenize_words;

// Each expected word is its text, its start and its end, where the end is one past the last unit.
// "hello world" gives 0 to 5 and 6 to 11, so the space at 5 belongs to neither word. Punctuation
// stays attached to its word.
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
    // Both ends of the run 0x2000 to 0x200A are tried, and the next list holds 0x200B just after
    // it, so a range that is off by one shows up.
    for (char32_t c : {0x09, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF})
        EXPECT_TRUE(kavro_run::js::is_space(c)) << static_cast<unsigned>(c);
    // 0x08 and 0x0E lie right outside the control characters that count. 0x85 is white space in
    // Unicode but not in JavaScript, so a general Unicode test must not be swapped in here.
    for (char32_t c : {0x08, 0x0E, 0x85, 0x180E, 0x200B, 0x1F600, 0x61})
        EXPECT_FALSE(kavro_run::js::is_space(c)) << static_cast<unsigned>(c);
    EXPECT_EQ(kavro_run::js::utf8_of(u"a\U0001F600b"), "a\U0001F600b");
    // The high half is followed by a plain letter and the low half has nothing before it, so
    // neither forms a pair. Each becomes its own U+FFFD and the letters around them stay.
    const std::u16string lone = {u'a', 0xD83D, u'b', 0xDE00};
    EXPECT_EQ(kavro_run::js::utf8_of(lone), "a\uFFFDb\uFFFD");
    EXPECT_EQ(kavro_run::js::trim(u"\u3000 x y\n"), u"x y");
}

}  // namespace

namespace {

using kavro_run::phrases::normalize_script;
using kavro_run::phrases::normalize_token;
using kavro_run::phrases::split_script_into_phrases;

TEST(ScriptText, CollapseTrimWordsAndEdges) {
    namespace js = kavro_run::js;
    // Collapsing turns each run of white space into one plain space but keeps the one at either
    // end; removing the ends is the job of trim.
    EXPECT_EQ(js::collapse_spaces("  a\t\u00A0b  "), " a b ");
    EXPECT_EQ(js::trim("\uFEFFx\u2028"), "x");
    EXPECT_EQ(js::trim("\u0085x"), "\u0085x");
    EXPECT_EQ(js::words("a\u3000b\nc  d"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
    EXPECT_EQ(js::strip_non_alnum_edges("\"word!\""), "word");
    EXPECT_EQ(js::strip_non_alnum_edges("?!..."), "");
    // One unit reaches halfway into the emoji, so the half that is left reads as U+FFFD. Two units
    // take it whole, and a count past the end gives the full text.
    EXPECT_EQ(js::slice16("\U0001F600ab", 1), "\uFFFD");
    EXPECT_EQ(js::slice16("\U0001F600ab", 2), "\U0001F600");
    EXPECT_EQ(js::slice16("\U0001F600ab", 4), "\U0001F600ab");
    EXPECT_EQ(js::slice16("\U0001F600ab", 40), "\U0001F600ab");
    // Letters and digits are judged by Unicode, not ASCII: an Arabic-Indic digit and a Roman
    // numeral sign both count.
    for (char32_t c : {U'é', U'ß', U'\u0663', U'\u2163'}) EXPECT_TRUE(js::is_alnum(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'_', U'\'', U'%'}) EXPECT_FALSE(js::is_alnum(c)) << static_cast<unsigned>(c);
    EXPECT_TRUE(js::starts_upper("Élan"));
    EXPECT_FALSE(js::starts_upper("élan"));
    EXPECT_FALSE(js::starts_upper("9am"));
}

// The normal form is what makes two spellings of a word compare equal: case, outer punctuation and
// quote style drop out. A curly apostrophe inside a word becomes a straight one, while the same
// character at the edge is stripped. A token made of punctuation alone ends up empty.
TEST(ScriptTokens, NormalFormsAndAlignable) {
    EXPECT_EQ(normalize_token("And,"), "and");
    EXPECT_EQ(normalize_token("AND"), "and");
    EXPECT_EQ(normalize_token("\u2014"), "");
    EXPECT_EQ(normalize_token("\u2018word\u2019"), "word");
    EXPECT_EQ(normalize_token("don\u2019t"), "don't");
    EXPECT_EQ(normalize_token("ﬁne"), "fine");  // the ligature decomposes under NFKC
    EXPECT_FALSE(kavro_run::phrases::is_alignable_token("\u2014"));
    EXPECT_FALSE(kavro_run::phrases::is_alignable_token("\u2026"));
    EXPECT_FALSE(kavro_run::phrases::is_alignable_token("\u041C\u0438\u0440"));
    EXPECT_FALSE(kavro_run::phrases::is_alignable_token("\u4E16\u754C"));
    EXPECT_TRUE(kavro_run::phrases::is_alignable_token("7"));
    EXPECT_TRUE(kavro_run::phrases::is_alignable_token("na\u00EFve"));
    EXPECT_EQ(normalize_script("  a \n\n b\t c "), "a b c");
}

// Builds "w1 w2 w3" for n = 3 and an empty text for n = 0. The words carry no punctuation, so a
// case made from them alone tests the length rules and nothing else.
std::string words_of(int n, const char* stem = "w") {
    std::string out;
    for (int i = 1; i <= n; ++i) out += (i > 1 ? " " : "") + std::string(stem) + std::to_string(i);
    return out;
}

TEST(ScriptPhrases, CutsAtSentenceClauseAndLengthRules) {
    struct Case {
        std::string name;
        std::string text;
        // Word ranges, with the end one past the last word: {0, 4} and {4, 8} are two phrases of
        // four words that touch.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    };
    // The cases sit on both sides of each limit. Sixteen plain words are cut after twelve, while
    // fourteen stay whole, since a cut there would leave a tail of two. A comma after nine words
    // cuts, after eight it does not. A lone dash counts as a word and stays with the phrase before
    // it, so ten words and a dash end at 11.
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"one word", "\u2014", {{0, 1}}},
        {"two four-word sentences", "One two three four. Five six seven eight.", {{0, 4}, {4, 8}}},
        {"short sentence runs on", "Yes indeed. One two three four.", {{0, 6}}},
        {"conjunction after ten", words_of(10) + " and x1 x2 x3", {{0, 10}, {10, 14}}},
        {"hard cut at twelve", words_of(16), {{0, 12}, {12, 16}}},
        {"fourteen stay one", words_of(14), {{0, 14}}},
        {"dash after ten", words_of(10) + " \u2014 x1 x2 x3", {{0, 11}, {11, 14}}},
        {"dash tail joined back", words_of(10) + " \u2014 x1 x2", {{0, 13}}},
        {"final two-word sentence merged", "One two three four five. Very good.", {{0, 7}}},
        {"comma after nine", words_of(8, "a") + " a9, b1 b2 b3", {{0, 9}, {9, 12}}},
        {"comma after eight runs on", words_of(7, "a") + " a8, b1 b2 b3", {{0, 11}}},
        {"cut back at latest clause", "a1 a2 a3 a4 a5, b1 b2 b3 b4 b5 b6 b7 c1 c2", {{0, 5}, {5, 14}}},
        {"arabic full stop", "\u0623 \u0628 \u062A \u062B\u06D4 \u062C \u062D \u062E \u062F", {{0, 4}, {4, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto phrases = split_script_into_phrases(c.text);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            EXPECT_EQ(phrases[i].index, i);
            got.emplace_back(phrases[i].word_start, phrases[i].word_end);
        }
        EXPECT_EQ(got, c.ranges);
    }
}

TEST(ScriptPhrases, OffsetsAndTextPointIntoTheGivenText) {
    // Double space, tab and newline are there to show that a phrase's text is copied as written,
    // not rebuilt from its words with single spaces.
    const std::string text = "\U0001F600 One  two\tthree\nfour. Five six seven eight.";
    const auto phrases = split_script_into_phrases(text);
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].char_start, 0u);
    EXPECT_EQ(phrases[0].text, "\U0001F600 One  two\tthree\nfour.");
    EXPECT_EQ(kavro_run::phrases::tokenize_words(text)[1].start, 3u);  // the emoji counts two units
    EXPECT_EQ(phrases[1].text, "Five six seven eight.");
    // Traced: the emoji takes 0 to 2, "One" starts at 3, "four." ends at 23, and one space later
    // the second phrase starts at 24. Its 21 characters end at 45.
    EXPECT_EQ(phrases[1].char_start, 24u);
    const auto json = kavro_run::phrases::phrases_json(phrases);
    // Comparing the written text also holds the order of the keys, which a comparison of values
    // would miss.
    EXPECT_EQ(kavro_core::json::to_text(json.as_array()[1]),
              R"({"index":1,"text":"Five six seven eight.","wordStart":5,"wordEnd":9,"charStart":24,"charEnd":45})");
}

}  // namespace

// The head counts from the front and the tail from the back. A count of 0 gives nothing and a
// count beyond the length gives the whole text, so callers need not clamp it.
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

// A full-width A counts because its compatibility decomposition is a plain "A". Cyrillic, Chinese,
// emoji and bare punctuation leave no ASCII letter or digit behind, and neither does an empty
// token.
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

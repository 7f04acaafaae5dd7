// Script words placed on a voice service's character times by the first method that applies.
#include <gtest/gtest.h>
#include <kavro_voice/alignment.h>

#include <cmath>

namespace {

using kavro_voice::alignment::CharacterAlignment;
using kavro_voice::alignment::map_alignment_to_words;

// One character per entry, the i-th spoken from i/10 to i/10 + 0.1 seconds.
CharacterAlignment spelt(const std::vector<std::string>& characters) {
    CharacterAlignment a{characters, {}, {}};
    for (std::size_t i = 0; i < characters.size(); ++i) {
        a.starts.push_back(static_cast<double>(i) / 10);
        a.ends.push_back(static_cast<double>(i) / 10 + 0.1);
    }
    return a;
}

std::vector<std::string> letters(std::string_view s) {
    std::vector<std::string> out;
    for (char c : s) out.emplace_back(1, c);
    return out;
}

using CharSpans = std::vector<std::pair<double, double>>;

}  // namespace

TEST(CharacterTimes, WordsTakeTheFirstMethodThatApplies) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<CharacterAlignment> alignment;
        double offset;
        std::string method;
        CharSpans times;
    };
    const std::vector<Case> cases = {
        {"spelt exactly", "ab cd", spelt(letters("ab cd")), 0, "direct", {{0, 0.2}, {0.3, 0.5}}},
        {"offset shifts every word", "ab cd", spelt(letters("ab cd")), 10, "direct", {{10, 10.2}, {10.3, 10.5}}},
        // The service read "2" out as "two": the characters differ but hold as many words.
        {"number read out", "I have 2", spelt(letters("I have two")), 0, "words", {{0, 0.1}, {0.2, 0.6}, {0.7, 1.0}}},
        {"two spaces make no empty word", "a b", spelt(letters("a  bb")), 0, "words", {{0, 0.1}, {0.3, 0.5}}},
        {"a space inside a character ends a word", "a b", spelt({"a", "x ", "b"}), 0, "words", {{0, 0.1}, {0.2, 0.3}}},
        // One word more than the script: each word's place in the text is mapped onto the characters.
        {"one word too many", "ab cd", spelt(letters("ab c d e")), 0, "proportional", {{0, 0.4}, {0.4, 0.8}}},
        {"no alignment", "ab cd", std::nullopt, 2, "proportional", {{2, 2}, {2, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [words, method] = map_alignment_to_words(c.text, c.alignment, c.offset);
        EXPECT_EQ(method, c.method);
        ASSERT_EQ(words.size(), c.times.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_NEAR(words[i].start, c.times[i].first, 1e-9) << i;
            EXPECT_NEAR(words[i].end, c.times[i].second, 1e-9) << i;
        }
    }
}

TEST(CharacterTimes, TimesNeverRunBackwardsAndNonFiniteTimesAreZero) {
    // The second word starts before the first ends; the third's end lies before its start; one time is NaN.
    CharacterAlignment a = spelt(letters("ab cd ef"));
    a.starts[3] = 0.05;
    a.ends[7] = 0.01;
    a.starts[6] = std::nan("");
    const auto [words, method] = map_alignment_to_words("ab cd ef", a, 0);
    EXPECT_EQ(method, "direct");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_DOUBLE_EQ(words[1].start, words[0].end);
    EXPECT_DOUBLE_EQ(words[2].start, words[1].end);
    EXPECT_DOUBLE_EQ(words[2].end, words[2].start);
    EXPECT_EQ(words[2].text, "ef");
}

TEST(CharacterTimes, CharactersOutsideTheBasicPlaneCountTwoUnits) {
    // "😀 b": the emoji takes offsets 0 and 1, so "b" at offset 3 takes the fourth character's times.
    const auto a = spelt({"\xF0\x9F", "\x98\x80", " ", "b"});
    const auto [words, method] = map_alignment_to_words("\U0001F600 b", a, 0);
    EXPECT_EQ(method, "direct");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_NEAR(words[0].end, 0.2, 1e-9);
    EXPECT_NEAR(words[1].start, 0.3, 1e-9);
    // The same text against characters that do not spell it: proportional over four units.
    const auto [p, pm] = map_alignment_to_words("\U0001F600 b", spelt(letters("xyzw")), 0);
    EXPECT_EQ(pm, "proportional");
    EXPECT_NEAR(p[1].start, 0.3, 1e-9);
}

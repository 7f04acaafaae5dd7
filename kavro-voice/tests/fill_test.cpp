// Word keys, and times for the words no timing source covered.
#include <gtest/gtest.h>
#include <kavro_voice/transcript.h>

#include <cmath>

namespace {

namespace tr = kavro_voice::transcript;

struct Want {
    double start, end;
};

void expect_times(const std::vector<tr::TimedWord>& got, const std::vector<Want>& want) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop from indexing
    // past a shorter `got`.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, 1e-9) << i;
        EXPECT_NEAR(got[i].end, want[i].end, 1e-9) << i;
    }
}

}  // namespace

TEST(WordKeys, CompatibilityFormsAndCaseGiveOneKey) {
    // Compatibility forms are unfolded (the ligature becomes "fi", full-width letters plain ones),
    // case is lowered and punctuation dropped, while accents, digits and Han characters stay. A
    // word of punctuation alone gives an empty key.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hello,", "hello"},
        {"\uFB01ne", "fine"},
        {"\uFF21\uFF22\uFF23", "abc"},
        {"It's", "its"},
        {"\u00C9T\u00C9", "\u00E9t\u00E9"},
        {"\u2014", ""},
        {"42%", "42"},
        {"\u6771\u4EAC", "\u6771\u4EAC"},
        {"", ""},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(tr::normalize(text), key) << text;
}

TEST(TimeFilling, UntimedWordsAreSpreadBetweenTheirNeighbours) {
    using Slots = tr::Slots;
    struct Case {
        std::string name;
        std::string script;
        Slots times;
        double length;
        double offset;
        std::vector<Want> want;
    };
    // A word's share of a gap is its key length plus one: "x" and "yy" split 2 s as 2 : 3, giving
    // 0.8 and 1.2. Slots missing at the end count as untimed, as do reversed or non-finite pairs.
    // Times are clamped to the previous word's end and to the length.
    const std::vector<Case> cases = {
        // Keys of length 1 and 3 between 1.0 and 2.5 s share the gap 2 : 4.
        {"a run between timed words",
         "one a bcd two",
         {{{0, 1}}, {}, {}, {{2.5, 3}}},
         4,
         0,
         {{0, 1}, {1, 1.5}, {1.5, 2.5}, {2.5, 3}}},
        {"before the first timed word", "x yy zzz", {{}, {}, {{2, 3}}}, 4, 0, {{0, 0.8}, {0.8, 2}, {2, 3}}},
        {"after the last, up to the length", "aa b", {{{0, 1}}}, 3, 10, {{10, 11}, {11, 13}}},
        {"the last timed word ends past the length", "aa b", {{{0, 5}}}, 3, 0, {{0, 3}, {3, 3}}},
        // A dash has no key: never filled, a zero-length word at the previous word's end.
        {"a word with no key", "go \u2014 now", {{{0, 1}}, {}, {{2, 3}}}, 4, 0, {{0, 1}, {1, 1}, {2, 3}}},
        {"reversed and non-finite pairs", "a b c", {{{1, 0}}, {{NAN, 2}}, {{2, 3}}}, 4, 0, {{0, 1}, {1, 2}, {2, 3}}},
        {"a start before the previous end", "a b", {{{0, 2}}, {{1, 3}}}, 4, 0, {{0, 2}, {2, 3}}},
        {"a non-Latin word between timed words",
         "go \u6771\u4EAC now",
         {{{0, 1}}, {}, {{2, 3}}},
         4,
         0,
         {{0, 1}, {1, 2}, {2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The offset is added to the finished times, not to the length: with offset 10 and length
        // 3 the last word ends at 13.
        const auto words = tr::place_token_times(c.script, c.times, c.offset, c.length);
        expect_times(words, c.want);
    }
}

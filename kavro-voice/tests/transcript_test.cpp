/*
 * Checks align_keys, which matches the words of a script to the words a voice service heard. The
 * result has one entry for each script word, empty when nothing was heard for it, and a match
 * holds its kind, the index of the heard word and a cost. A table covers small cases with known
 * costs. A long generated transcript then checks that indexes stay right while words are dropped
 * and added along the way.
 */
#include <gtest/gtest.h>
#include <kavro_voice/transcript.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using kavro_voice::transcript::align_keys;
using kavro_voice::transcript::Match;
using kavro_voice::transcript::MatchKind;
using Matches = std::vector<std::optional<Match>>;

// The expected match of a script word with one heard word; a cost above 0 stands for a difference
// in spelling.
Match one(std::size_t heard, double cost = 0) { return {MatchKind::OneToOne, heard, false, cost}; }

TEST(TranscriptAlignment, InsertionsDeletionsPairsAndMishearings) {
    struct Case {
        const char* name;
        std::vector<std::string> script, heard;
        Matches matches;
    };
    // A pair is named by its first heard word: "football" gets index 1 for "foot", "ball" is index
    // 2, and "game" follows at 3. When two script words share one heard word, both carry its index
    // and second_part marks the later one. "colour" against "color" costs 1/6, one letter out of
    // six.
    const std::vector<Case> cases = {
        {"word for word", {"the", "quick", "fox"}, {"the", "quick", "fox"}, {one(0), one(1), one(2)}},
        {"a heard word more",
         {"the", "quick", "brown", "fox"},
         {"the", "quick", "really", "brown", "fox"},
         {one(0), one(1), one(3), one(4)}},
        {"a script word missing",
         {"the", "quick", "brown", "fox", "jumps"},
         {"the", "quick", "fox", "jumps"},
         {one(0), one(1), std::nullopt, one(2), one(3)}},
        {"one word heard as two",
         {"a", "football", "game"},
         {"a", "foot", "ball", "game"},
         {one(0), Match{MatchKind::HeardPair, 1, false, 0}, one(3)}},
        {"two words heard as one",
         {"call", "any", "one", "now"},
         {"call", "anyone", "now"},
         {one(0), Match{MatchKind::ScriptPair, 1, false, 0}, Match{MatchKind::ScriptPair, 1, true, 0}, one(2)}},
        // A numeral heard as its word shares no letters: still matched, as that costs less than two skips.
        {"misheard", {"in", "20", "days"}, {"in", "twenty", "days"}, {one(0), one(1, 1.0), one(2)}},
        {"close spelling", {"colour"}, {"color"}, {one(0, 1.0 / 6)}},
        {"nothing heard", {"a", "b"}, {}, {std::nullopt, std::nullopt}},
        {"no script", {}, {"a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matches got = align_keys(c.script, c.heard);
        ASSERT_EQ(got.size(), c.matches.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            // This has to stop the row, as the lines below read both optionals once the first is
            // known to hold a value.
            ASSERT_EQ(got[i].has_value(), c.matches[i].has_value());
            if (!got[i]) continue;
            EXPECT_EQ(got[i]->kind, c.matches[i]->kind);
            EXPECT_EQ(got[i]->heard, c.matches[i]->heard);
            EXPECT_EQ(got[i]->second_part, c.matches[i]->second_part);
            EXPECT_NEAR(got[i]->cost, c.matches[i]->cost, 1e-12);
        }
    }
}

TEST(TranscriptAlignment, LongTranscriptWithScatteredInsertionsAndDeletions) {
    // The fixed seed repeats the same words from run to run, though another standard library may
    // draw different letters.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> letter('a', 'z'), length(5, 8);
    auto word = [&](int n) {
        std::string w;
        for (int i = 0; i < n; ++i) w += static_cast<char>(letter(rng));
        return w;
    };
    std::vector<std::string> script, heard;
    std::vector<std::optional<std::size_t>> truth;
    for (std::size_t i = 0; i < 1500; ++i) {
        script.push_back(word(length(rng)));
        // Of 1500 words 41 are left out here and 40 extra ones are added below, so 1499 are heard.
        // Word 6 is heard at index 5, and word 21, after the first extra word, is back at index
        // 21.
        if (i % 37 == 5) {
            truth.emplace_back();  // not spoken
            continue;
        }
        // The index is taken before the word is added, so it is the word's own place in the heard
        // list.
        truth.emplace_back(heard.size());
        heard.push_back(script.back());
        // A word the script does not have, well away from the left-out words: an insertion next to a deletion
        // is cheaper to read as two mishearings.
        if (i % 37 == 20) heard.push_back(word(12));
    }
    const Matches got = align_keys(script, heard);
    ASSERT_EQ(got.size(), script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].has_value(), truth[i].has_value());
        if (!got[i]) continue;
        EXPECT_EQ(got[i]->kind, MatchKind::OneToOne);
        EXPECT_EQ(got[i]->heard, *truth[i]);
        // Equal spellings cost exactly 0, so no tolerance is needed.
        EXPECT_EQ(got[i]->cost, 0);
    }
}

}  // namespace

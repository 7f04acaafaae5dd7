/*
 * Checks the two halves of matching a script to its audio: spelling the script as token ids with
 * the word each belongs to, and turning a path of frames over those tokens into start and end
 * times per word. Most paths are written by hand so that expected times can be worked out at 0.02
 * s a frame. One test instead gets its path from ctc_align over a made-up matrix, and a last one
 * checks the token rules on a megabyte of script.
 */
#include <gtest/gtest.h>
#include <kavro_voice/align.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using kavro_voice::align::AlignResult;
using kavro_voice::align::script_tokens;
using kavro_voice::align::word_times;
using kavro_voice::ctc::CtcPath;
using Owners = std::vector<std::optional<std::size_t>>;
using Times = std::vector<std::optional<std::pair<double, double>>>;

// Width of one frame's row in the emission matrix; token ids index into it and must stay below
// this.
constexpr std::size_t COLUMNS = 32;

TEST(ScriptTokens, SpellsWordsWithSeparatorsBetweenWordsAndPieces) {
    const auto hello = script_tokens("hello, world!");
    // Id 4 is the separator. It stands only between words, never at the ends, and has no owner;
    // the comma and the exclamation mark leave no token.
    EXPECT_EQ(hello.ids, (std::vector<std::uint32_t>{11, 5, 15, 15, 8, 4, 18, 8, 13, 15, 14}));
    EXPECT_EQ(hello.owners, (Owners{0, 0, 0, 0, 0, std::nullopt, 1, 1, 1, 1, 1}));
    EXPECT_EQ(hello.words, 2u);

    // "$5" is said as two pieces of one word; "--" says nothing and adds no tokens; the apostrophe has its own id.
    const auto money = script_tokens("$5 -- it's");
    EXPECT_EQ(money.ids, (std::vector<std::uint32_t>{20, 10, 25, 5, 4, 14, 8, 15, 15, 7, 13, 12, 4, 10, 6, 27, 12}));
    // The separator inside "five dollars" has no owner, although word 0 owns both sides. "--" is
    // still word 1, so "it's" is word 2 and the count is 3 with no token owned by word 1.
    EXPECT_EQ(money.owners, (Owners{0, 0, 0, 0, std::nullopt, 0, 0, 0, 0, 0, 0, 0, std::nullopt, 2, 2, 2, 2}));
    EXPECT_EQ(money.words, 3u);

    for (const char* nothing : {"", "  ", "... !? --", "\u2014"}) {
        SCOPED_TRACE(nothing);
        const auto t = script_tokens(nothing);
        EXPECT_TRUE(t.ids.empty());
        // There is no path either, but the lack of letters is reported first, not "too-short".
        const AlignResult r = word_times(t, std::nullopt, false, 1.0);
        EXPECT_FALSE(r.timed);
        EXPECT_EQ(r.reason, "no-letters");
    }
}

// A path over tokens given as (first, last) frames; -1 for a token never reached.
CtcPath path_of(const std::vector<std::pair<int, int>>& frames, double score = -0.1) {
    // Both frames are inclusive, and the default score lies above the limit for a mismatch.
    CtcPath p;
    for (auto [f, l] : frames) {
        p.first_frame.push_back(f);
        p.last_frame.push_back(l);
    }
    p.mean_score = score;
    return p;
}

TEST(WordTimes, ClosedModeEndsReachIntoSilence) {
    // "ab cd ef": word 0 is followed by 0.02 s of silence, word 1 by 1 s, word 2 by the end of the audio.
    const auto tokens = script_tokens("ab cd ef");
    ASSERT_EQ(tokens.ids.size(), 8u);
    // A word starts at its first frame × 0.02 and ends at (last frame + 1) × 0.02, plus up to 0.04
    // s of following silence. Word 0 ends at 0.06 and would reach 0.10, but word 1 starts at frame
    // 4, so it stops at 0.08. Word 2 ends at 1.22 and would reach 1.26, past the audio's 1.23.
    const auto path = path_of({{0, 0}, {1, 2}, {3, 3}, {4, 4}, {5, 6}, {7, 56}, {57, 57}, {58, 60}});
    const AlignResult r = word_times(tokens, path, false, 1.23);
    ASSERT_TRUE(r.timed);
    EXPECT_EQ(r.settled, 3u);
    EXPECT_FALSE(r.resume_at);
    ASSERT_EQ(r.times.size(), 3u);
    EXPECT_NEAR(r.times[0]->first, 0.0, 1e-12);
    EXPECT_NEAR(r.times[0]->second, 0.08, 1e-12) << "ends at the next word's start";
    EXPECT_NEAR(r.times[1]->first, 0.08, 1e-12);
    EXPECT_NEAR(r.times[1]->second, 0.14 + 0.04, 1e-12) << "a long silence adds 0.04 s";
    EXPECT_NEAR(r.times[2]->first, 1.14, 1e-12);
    EXPECT_NEAR(r.times[2]->second, 1.23, 1e-12) << "the audio's end comes first";
    EXPECT_EQ(*r.score, -0.1);
}

TEST(WordTimes, OpenEndSettlesOnlyWordsThePathHasPassed) {
    // Six one-letter words: tokens 0 2 4 6 8 10 are letters, the odd tokens separators.
    const auto tokens = script_tokens("a b c d e f");
    ASSERT_EQ(tokens.ids.size(), 11u);
    struct Case {
        const char* name;
        int reached;  // tokens 0 .. reached - 1 are on the path, one frame each at frames 0, 2, 4, ...
        std::size_t settled;
        std::optional<double> resume_at;
    };
    // A word settles once the path has reached a token behind it. With 8 tokens the path ends on a
    // separator, so words 0 to 3 settle and no word is left half done. With 9 it ends in word 4,
    // whose letter is at frame 16: resume at 0.32. With all 11 the last word has nothing behind
    // it, so it stays open and resumes at frame 20, 0.40.
    const std::vector<Case> cases = {
        {"ends on the separator between words 3 and 4", 8, 4, std::nullopt},
        {"ends inside word 4", 9, 4, 0.32},
        {"covers every letter", 11, 5, 0.40},
        {"reaches nothing", 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, int>> frames;
        for (int i = 0; i < 11; ++i) frames.emplace_back(i < c.reached ? 2 * i : -1, i < c.reached ? 2 * i : -1);
        const AlignResult r = word_times(tokens, path_of(frames), true, 2.0);
        // Even a path that reaches nothing counts as timed here; it just settles no word.
        ASSERT_TRUE(r.timed);
        EXPECT_TRUE(r.open_end);
        EXPECT_EQ(r.settled, c.settled);
        EXPECT_EQ(r.resume_at.has_value(), c.resume_at.has_value());
        if (c.resume_at && r.resume_at) {
            EXPECT_NEAR(*r.resume_at, *c.resume_at, 1e-12);
        }
        for (std::size_t w = 0; w < 6; ++w) EXPECT_EQ(r.times[w].has_value(), w < c.settled) << w;
    }
}

TEST(WordTimes, UntimedReasons) {
    const auto tokens = script_tokens("ab");
    const auto at = [&](double score) { return word_times(tokens, path_of({{0, 0}, {1, 1}}, score), false, 1); };
    // The limit itself still passes; only a score below -0.4 is a mismatch.
    EXPECT_TRUE(at(-0.4).timed);
    const AlignResult mismatch = at(-0.40001);
    EXPECT_FALSE(mismatch.timed);
    EXPECT_EQ(mismatch.reason, "mismatch");
    EXPECT_EQ(*mismatch.score, -0.40001);
    const AlignResult nan = at(std::nan(""));
    EXPECT_EQ(nan.reason, "mismatch");
    // A NaN score is withheld, while an ordinary poor score is kept in the result.
    EXPECT_FALSE(nan.score);
    EXPECT_EQ(word_times(tokens, std::nullopt, false, 1).reason, "too-short");
    // A path for other tokens is no path for these.
    EXPECT_EQ(word_times(tokens, path_of({{0, 0}}), false, 1).reason, "too-short");
}

TEST(WordTimes, FromTheAlignmentOfSyntheticEmissions) {
    // "hi there": the matrix says H I, 0.3 s of silence, then T H E R E.
    const auto tokens = script_tokens("hi there");
    // Frames 0 to 2 hold H H I, frames 3 to 18 hold id 0 for silence, frame 19 the separator,
    // frames 20 to 24 T H E R E, and frame 25 silence again: 26 frames or 0.52 s.
    std::vector<std::uint32_t> labels = {11, 11, 10, 0};
    for (int i = 0; i < 15; ++i) labels.push_back(0);
    labels.push_back(4);
    for (std::uint32_t id : {6u, 11u, 5u, 13u, 5u}) labels.push_back(id);
    labels.push_back(0);
    std::vector<float> m(labels.size() * COLUMNS, std::log(0.01f));
    // Makes the wanted label far likelier than the others in its frame, so the best path is known
    // beforehand.
    for (std::size_t t = 0; t < labels.size(); ++t) m[t * COLUMNS + labels[t]] = std::log(0.9f);
    const auto path = kavro_voice::ctc::ctc_align(m, labels.size(), COLUMNS, tokens.ids, 0, false);
    const AlignResult r = word_times(tokens, path, false, labels.size() * 0.02);
    ASSERT_TRUE(r.timed);
    EXPECT_NEAR(r.times[0]->first, 0.0, 1e-9);
    EXPECT_NEAR(r.times[0]->second, 0.06 + 0.04, 1e-9);
    EXPECT_NEAR(r.times[1]->first, 0.40, 1e-9);
    // E ends at 0.50 and would gain 0.04 s, but the audio ends at 0.52. "hi" has silence enough
    // for the full addition.
    EXPECT_NEAR(r.times[1]->second, 0.50 + 0.02, 1e-9);
}

}  // namespace

namespace {

TEST(ScriptTokens, MegabyteScript) {
    std::string script;
    while (script.size() < (1u << 20)) script += "It's 21 caf\u00E9s! ";
    const auto t = script_tokens(script);
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    ASSERT_EQ(t.ids.size(), t.owners.size());
    ASSERT_FALSE(t.ids.empty());
    // The repeated piece is 16 bytes long, as é takes two, and holds three words. The script stops
    // at exactly 2^20 bytes: 65536 pieces, 196608 words.
    EXPECT_EQ(t.words, (script.size() / 16) * 3);
    for (std::size_t i = 0; i < t.ids.size(); ++i) {
        ASSERT_LT(t.ids[i], 32u);
        // Holds in both directions: a separator has no owner, and any other token has one.
        ASSERT_EQ(t.ids[i] == kavro_voice::align::SEPARATOR_ID, !t.owners[i].has_value());
    }
    // The last token belongs to the last word, so the script's closing space adds no separator.
    EXPECT_EQ(t.owners.back(), t.words - 1);
}

}  // namespace

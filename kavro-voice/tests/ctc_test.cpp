#include <gtest/gtest.h>
#include <kavro_voice/ctc.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using kavro_voice::ctc::ctc_align;
using kavro_voice::ctc::CtcPath;

constexpr std::size_t WIDTH = 32;
constexpr std::uint32_t BLANK = 0;

// A matrix whose frame t gives `path[t]` a log-probability of log(0.9) and every other column an equal share of
// the rest, so the best alignment is exactly the given frame-by-frame labelling.
std::vector<float> emissions_of(const std::vector<std::uint32_t>& path) {
    std::vector<float> m(path.size() * WIDTH, static_cast<float>(std::log(0.1 / (WIDTH - 1))));
    for (std::size_t t = 0; t < path.size(); ++t) m[t * WIDTH + path[t]] = static_cast<float>(std::log(0.9));
    return m;
}

TEST(CtcAlign, RecoversTheLabellingOfASyntheticMatrix) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> tokens;
        std::vector<std::uint32_t> frames;  // the labelling the matrix is built from
        std::vector<std::int32_t> first, last;
    };
    // H=8 E=5 L=12 O=15 sep=4 W=23 R=18 D=4 in these tests' letter ids; only equality of ids matters.
    const std::vector<Case> cases = {
        {"one token", {7}, {0, 7, 7, 0}, {1}, {2}},
        {"leading and trailing blanks", {7, 9}, {0, 0, 7, 9, 9, 0}, {2, 3}, {2, 4}},
        {"repeat needs a blank between", {12, 12}, {12, 0, 12}, {0, 2}, {0, 2}},
        {"hello", {8, 5, 12, 12, 15}, {0, 8, 8, 5, 0, 12, 0, 12, 12, 15, 0}, {1, 3, 5, 7, 9}, {2, 3, 5, 8, 9}},
        {"hello world",
         {8, 5, 12, 12, 15, 4, 23, 15, 18, 12, 3},
         {8, 5, 12, 0, 12, 15, 4, 4, 23, 15, 18, 18, 12, 3, 0, 0},
         {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13},
         {0, 1, 2, 4, 5, 7, 8, 9, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = emissions_of(c.frames);
        for (bool open_end : {false, true}) {
            SCOPED_TRACE(open_end);
            const auto path = ctc_align(m, c.frames.size(), WIDTH, c.tokens, BLANK, open_end);
            ASSERT_TRUE(path);
            EXPECT_EQ(path->first_frame, c.first);
            EXPECT_EQ(path->last_frame, c.last);
            EXPECT_NEAR(path->mean_score, std::log(0.9), 1e-6);
        }
    }
}

TEST(CtcAlign, ClosedModeNeedsFramesForTokensAndRepeats) {
    const std::vector<std::uint32_t> hello = {8, 5, 12, 12, 15};
    std::vector<float> five(5 * WIDTH, std::log(1.0f / WIDTH));
    EXPECT_FALSE(ctc_align(five, 5, WIDTH, hello, BLANK, false)) << "the repeat needs a sixth frame";
    std::vector<float> six(6 * WIDTH, std::log(1.0f / WIDTH));
    const auto path = ctc_align(six, 6, WIDTH, hello, BLANK, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->first_frame, (std::vector<std::int32_t>{0, 1, 2, 4, 5}));
    // Open end may stop early: with five frames it reaches only part of the word.
    const auto open = ctc_align(five, 5, WIDTH, hello, BLANK, true);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->first_frame.size(), hello.size());
}

TEST(CtcAlign, OpenEndStopsWhereTheAudioStops) {
    // The audio holds only the first two of four tokens, then silence.
    const std::vector<std::uint32_t> tokens = {7, 4, 9, 11};
    const auto m = emissions_of({7, 7, 4, 0, 0, 0});
    const auto open = ctc_align(m, 6, WIDTH, tokens, BLANK, true);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->first_frame, (std::vector<std::int32_t>{0, 2, -1, -1}));
    EXPECT_EQ(open->last_frame, (std::vector<std::int32_t>{1, 2, -1, -1}));
    // Closed mode must reach the last token anyway, at a lower score.
    const auto closed = ctc_align(m, 6, WIDTH, tokens, BLANK, false);
    ASSERT_TRUE(closed);
    EXPECT_GE(closed->first_frame[3], 0);
    EXPECT_LT(closed->mean_score, open->mean_score);
}

TEST(CtcAlign, TiesKeepTheEarlierChoice) {
    // Every column equal: at each step the path keeps the state it had unless a move scores strictly better, so it
    // takes each token as soon as it can and spends the rest in the closing blank.
    std::vector<float> flat(4 * WIDTH, -1.0f);
    const auto path = ctc_align(flat, 4, WIDTH, std::vector<std::uint32_t>{3, 5}, BLANK, false);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->first_frame, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(path->last_frame, (std::vector<std::int32_t>{0, 1}));
    EXPECT_DOUBLE_EQ(path->mean_score, -1.0);
}

TEST(CtcAlign, NothingForBadShapesOrNoPath) {
    const std::vector<std::uint32_t> tokens = {3, 5};
    const std::vector<float> m(4 * WIDTH, -1.0f);
    struct Case {
        const char* name;
        std::vector<float> matrix;
        std::size_t frames, width;
        std::vector<std::uint32_t> tokens;
        std::uint32_t blank;
    };
    const std::vector<Case> cases = {
        {"no frames", {}, 0, WIDTH, tokens, BLANK},
        {"no tokens", m, 4, WIDTH, {}, BLANK},
        {"matrix shorter than frames × width", std::vector<float>(m.begin(), m.end() - 1), 4, WIDTH, tokens, BLANK},
        {"matrix longer than frames × width", m, 3, WIDTH, tokens, BLANK},
        {"zero width", m, 4, 0, tokens, BLANK},
        {"token outside the row", m, 4, WIDTH, {3, 32}, BLANK},
        {"blank outside the row", m, 4, WIDTH, tokens, 40},
        {"closed mode, fewer frames than tokens", std::vector<float>(WIDTH, -1.0f), 1, WIDTH, tokens, BLANK},
        {"unreachable: every score far below", std::vector<float>(4 * WIDTH, -1e30f), 4, WIDTH, tokens, BLANK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ctc_align(c.matrix, c.frames, c.width, c.tokens, c.blank, false));
    }
}

}  // namespace

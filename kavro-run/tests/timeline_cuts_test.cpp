#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/lines.h>
#include <kavro_run/timeline/cuts.h>

namespace {

namespace cuts = kavro_run::timeline::cuts;
using kavro_run::parts::LinePart;
using kavro_run::timeline::Slot;
using kavro_run::timeline::Word;

// One frame of a 30 fps video.
constexpr double FRAME = 1.0 / 30;

LinePart part_of(std::uint64_t phrase, std::string kind, std::uint64_t from, std::uint64_t to) {
    LinePart p;
    p.phrase_index = phrase;
    p.kind = std::move(kind);
    p.word_start = from;
    p.word_end = to;
    return p;
}

std::vector<Word> words_from(std::string_view json) {
    return kavro_core::lines::words_of(kavro_core::json::parse(json)->as_array());
}

// Words of one second each, from 0.
std::vector<Word> seconds_words(int n, const char* text = "word") {
    std::vector<Word> out;
    for (int i = 0; i < n; ++i) out.push_back({text, double(i), double(i + 1), false});
    return out;
}

struct Expect {
    std::optional<std::size_t> part;
    double start, end;
    std::size_t phrase;
};

void expect_slots(const std::vector<Slot>& got, const std::vector<Expect>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].index, i);
        EXPECT_EQ(got[i].part, want[i].part);
        EXPECT_NEAR(got[i].start, want[i].start, FRAME);
        EXPECT_NEAR(got[i].end, want[i].end, FRAME);
        EXPECT_EQ(got[i].phrase_index, want[i].phrase);
        if (i > 0) {
            EXPECT_EQ(got[i].start, got[i - 1].end);
        }
    }
}

void expect_same(const std::vector<Slot>& got, const std::vector<Slot>& want) {
    std::vector<Expect> as_expected;
    for (const Slot& w : want) as_expected.push_back({w.part, w.start, w.end, w.phrase_index});
    expect_slots(got, as_expected);
}

// The voiceover's word times as the run stores them, two sentences with a pause between them.
constexpr std::string_view NARRATION = R"([
    {"text": "Ancient", "start": 0.2, "end": 0.6}, {"text": "Rome", "start": 0.6, "end": 1.0},
    {"text": "grew.", "start": 1.0, "end": 1.5}, {"text": "Its", "start": 3.5, "end": 3.7},
    {"text": "roads", "start": 3.7, "end": 4.2}, {"text": "spread", "start": 4.2, "end": 4.8}])";

TEST(CutPlanning, PiecesOnTheSpokenWords) {
    const auto words = words_from(NARRATION);
    const std::vector<LinePart> two = {part_of(0, "thing", 0, 3), part_of(1, "idea", 3, 6)};
    // A pause of two seconds: the second part starts half a second after the last word before it.
    expect_slots(cuts::plan_part_cuts(two, words, 1.5, 4, 5), {{0, 0, 2, 0}, {1, 2, 5, 1}});
    // A pause of exactly one second: the second part starts at its own first word.
    auto close = words;
    for (std::size_t i = 3; i < close.size(); ++i) close[i].start -= 1, close[i].end -= 1;
    close[3].start = 2.5;
    expect_slots(cuts::plan_part_cuts(two, close, 1.5, 4, 5), {{0, 0, 2.5, 0}, {1, 2.5, 5, 1}});
    // Words that are cut give their part no slot; the first part's piece, now too long, is cut at a word start.
    auto silent = words;
    for (std::size_t i = 3; i < silent.size(); ++i) silent[i].cut = true;
    expect_slots(cuts::plan_part_cuts(two, silent, 1.5, 4, 5), {{0, 0, 3.5, 0}, {0, 3.5, 5, 0}});
    EXPECT_TRUE(cuts::plan_part_cuts(two, words, 1.5, 4, 0).empty());
    EXPECT_TRUE(cuts::plan_part_cuts(two, words, 1.5, 4, -1).empty());
}

TEST(CutPlanning, ShortPiecesMergeByKindAndPhrase) {
    const std::vector<Word> words = {{"one", 0, 1, false},
                                     {"two", 1, 2, false},
                                     {"ease", 2, 2.5, false},
                                     {"four", 2.5, 3.5, false},
                                     {"five", 3.5, 4.5, false}};
    struct Case {
        std::string kind;
        std::uint64_t phrase;
        std::vector<Expect> slots;
    };
    const std::vector<Case> cases = {
        {"action", 0, {{0, 0, 2.5, 0}, {2, 2.5, 4.5, 1}}},
        {"action", 1, {{0, 0, 2, 0}, {2, 2, 4.5, 1}}},
        {"name", 0, {{0, 0, 2, 0}, {1, 2, 2.5, 0}, {2, 2.5, 4.5, 1}}},
        {"action", 7, {{0, 0, 2, 0}, {1, 2, 2.5, 7}, {2, 2.5, 4.5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.phrase));
        const std::vector<LinePart> parts = {part_of(0, "thing", 0, 2), part_of(c.phrase, c.kind, 2, 3),
                                             part_of(1, "thing", 3, 5)};
        expect_slots(cuts::plan_part_cuts(parts, words, 0.5, 10, 4.5), c.slots);
    }
}

TEST(CutPlanning, LongPiecesSplitBetweenWordsThenInsideThem) {
    const std::vector<LinePart> one = {part_of(0, "idea", 0, 10)};
    // Word starts allow segments of two to four seconds.
    expect_slots(cuts::plan_part_cuts(one, seconds_words(10), 2, 4, 10), {{0, 0, 4, 0}, {0, 4, 7, 0}, {0, 7, 10, 0}});
    // No spoken word: the whole voiceover is one silence, cut on its quarter-second grid.
    expect_slots(cuts::plan_part_cuts(one, seconds_words(10, "\u2014"), 0.5, 1, 2), {{0, 0, 1, 0}, {0, 1, 2, 0}});
    // One long word: cut inside it, into equal pieces.
    const std::vector<Word> long_word = {{"Supercalifragilistic", 0, 10, false}};
    expect_slots(cuts::plan_part_cuts(one, long_word, 2, 4, 10),
                 {{0, 0, 10.0 / 3, 0}, {0, 10.0 / 3, 20.0 / 3, 0}, {0, 20.0 / 3, 10, 0}});
    // No line parts at all.
    expect_slots(cuts::plan_part_cuts({}, seconds_words(10), 2, 4, 10),
                 {{std::nullopt, 0, 4, 0}, {std::nullopt, 4, 7, 0}, {std::nullopt, 7, 10, 0}});
    EXPECT_TRUE(cuts::split_piece(seconds_words(10), 0, 4 + 1e-9, 10, 2, 4).empty());
}

TEST(CutPlanning, WordsAndPausesReachingFarPastThePieceCutItAsTheirNearPartWould) {
    const std::vector<LinePart> one = {part_of(0, "idea", 0, 1)};
    // Timings no recogniser gives but a file can hold: a word of a million years around the piece, or a pause of
    // one before the next word. The piece is cut as if they stopped a second past it, without a point for each
    // twentieth of a second of them.
    const std::vector<Word> near_word = {{"Supercalifragilistic", -1, 11, false}};
    const std::vector<Word> far_word = {{"Supercalifragilistic", -3e13, 3e13, false}};
    expect_same(cuts::plan_part_cuts(one, far_word, 2, 4, 10), cuts::plan_part_cuts(one, near_word, 2, 4, 10));
    const std::vector<Word> near_pause = {{"—", 0, 1, false}, {"late", 11, 12, false}};
    const std::vector<Word> far_pause = {{"—", 0, 1, false}, {"late", 3e13, 3e13 + 1, false}};
    expect_same(cuts::plan_part_cuts(one, far_pause, 0.5, 1, 2), cuts::plan_part_cuts(one, near_pause, 0.5, 1, 2));
    expect_slots(cuts::plan_part_cuts(one, far_pause, 0.5, 1, 2), {{0, 0, 1, 0}, {0, 1, 2, 0}});
    // Far enough from zero that adding a twentieth of a second changes nothing.
    const std::vector<Word> lost_step = {{"Supercalifragilistic", -1e300, 1e300, false}};
    EXPECT_EQ(cuts::plan_part_cuts(one, lost_step, 2, 4, 10).size(), 3u);
}

TEST(CutPlanning, PointsAndChains) {
    const auto merged =
        cuts::unique_sorted({{2, false}, {1, true}, {1 + 0.5e-6, false}, {3, true}, {3 + 0.5e-6, true}});
    EXPECT_EQ(merged, (std::vector<cuts::Point>{{1, false}, {2, false}, {3, true}}));
    const std::vector<cuts::Point> points = {{1, false}, {2, true}, {3, false}};
    // In-word points are avoided first, segment lengths near the target second.
    EXPECT_EQ(cuts::chain(points, 0, 4, 1, 3, 2), (cuts::Chain{{1, 3}, 0}));
    EXPECT_EQ(cuts::chain(points, 0, 4, 2, 2, 2), (cuts::Chain{{2}, 1}));
    EXPECT_FALSE(cuts::chain(points, 0, 10, 1, 3, 2));
    const std::vector<Word> words = {{"b", 2, 3, false}, {"\u2014", 0, 1, false}, {"a", 1, 0.5, false}};
    EXPECT_EQ(cuts::spoken_words(words), (std::vector<std::pair<double, double>>{{0.5, 1}, {2, 3}}));
    EXPECT_EQ(cuts::spoken_indexes(words, 0, 99), (std::vector<std::size_t>{0, 2}));
}

}  // namespace

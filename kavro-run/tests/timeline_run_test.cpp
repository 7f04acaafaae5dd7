/*
 * Builds a twelve-second timeline from three spoken lines and checks the finished cuts, then
 * damages the same material and checks that the cuts still cover the whole duration. three_lines
 * returns a fresh input with a fixed seed, so a test can change its own copy. The input is tied
 * together by index: a part names a range of words, and candidates[i] belongs to parts[i].
 * run_timeline is also told which transition and look to add, while build_timeline takes just the
 * input and adds neither.
 */
#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/lines.h>
#include <kavro_run/timeline/build.h>

#include <boost/json.hpp>

namespace {

namespace build = kavro_run::timeline::build;
using kavro_run::parts::LinePart;
using kavro_run::timeline::Cut;
using kavro_run::timeline::Visual;

// The voiceover's timed words of three lines: "Rome grew fast. Its roads spread far and wide. Trade followed them."
constexpr std::string_view SPOKEN = R"([
    {"text": "Rome", "start": 0.0, "end": 0.9}, {"text": "grew", "start": 1.0, "end": 1.9},
    {"text": "fast.", "start": 2.0, "end": 2.9}, {"text": "Its", "start": 3.0, "end": 3.9},
    {"text": "roads", "start": 4.0, "end": 4.9}, {"text": "spread", "start": 5.0, "end": 5.9},
    {"text": "far", "start": 6.0, "end": 6.9}, {"text": "and", "start": 7.0, "end": 7.9},
    {"text": "wide.", "start": 8.0, "end": 8.9}, {"text": "Trade", "start": 9.0, "end": 9.9},
    {"text": "followed", "start": 10.0, "end": 10.9}, {"text": "them.", "start": 11.0, "end": 11.9}])";

// The word range is half open: 0 to 3 takes words 0, 1 and 2, and the next part starts at 3, so
// the parts meet without a gap or an overlap.
LinePart script_part(std::uint64_t phrase, std::string kind, std::uint64_t from, std::uint64_t to, std::string text,
                     std::string query) {
    LinePart p;
    p.phrase_index = phrase;
    p.kind = std::move(kind);
    p.word_start = from;
    p.word_end = to;
    p.text = std::move(text);
    p.brief.queries = {std::move(query), "", ""};
    return p;
}

Visual found(std::string id, std::string kind, std::string alt, double seconds = 0) {
    kavro_core::json::Kept extra{{"alt", std::move(alt)}};
    if (kind == "video") kavro_core::json::set(extra, "durationSeconds", seconds);
    return Visual{std::move(id), std::move(kind), std::move(extra)};
}

build::TimelineInput three_lines() {
    build::TimelineInput in;
    in.words = kavro_core::lines::words_of(kavro_core::json::parse(SPOKEN)->as_array());
    in.phrases = {"Rome grew fast.", "Its roads spread far and wide.", "Trade followed them."};
    in.parts = {script_part(0, "place", 0, 3, "Rome grew fast", "ancient rome"),
                script_part(1, "thing", 3, 9, "Its roads spread far and wide", "roman roads"),
                script_part(2, "idea", 9, 12, "Trade followed them", "")};
    in.parts[2].overlay = kavro_run::items::Overlay{"40%", "trade"};
    // In the first two lists the picture wanted for the line's first cut is not the first one
    // given, so taking candidates in their given order would fail the test.
    in.candidates = {
        {found("cat", "image", "a cat on a sofa"), found("forum", "image", "rome forum ruins")},
        {found("desert", "image", "desert dunes"), found("paved", "image", "old roads of italy"),
         found("dusk", "video", "roads at dusk", 10)},
        {found("market", "image", "a busy market trade")},
    };
    in.mix = "images";
    in.duration = 12;
    // The first and third lines last 3 seconds and fit under the maximum; the six-second middle
    // one exceeds 4 and is split into two cuts of 3, both above the minimum.
    in.min_cut = 1.5;
    in.max_cut = 4;
    in.seed = 42;
    return in;
}

TEST(TimelinePlanning, WordsAndCandidatesBecomeTheFinishedCuts) {
    const build::TimelineInput in = three_lines();
    const build::Built built = build::run_timeline(in, build::Transition{"fade", 0.44}, true);

    // Each line's stretch of the voiceover; the six-second line cut once, between its words.
    struct Expect {
        double start, end;
        std::size_t phrase, part;
        const char* picture;
        const char* keyword;
    };
    // A cut runs to the start of the next word, not to the end of its last one: "fast." ends at
    // 2.9 but the cut at 3. The split at 6 falls where "far" begins, and the last cut runs on from
    // 11.9 to the full 12. The third part has no query, so its keyword is its text.
    const std::vector<Expect> want = {
        {0, 3, 0, 0, "forum", "ancient rome"},
        {3, 6, 1, 1, "dusk", "roman roads"},
        {6, 9, 1, 1, "paved", "roman roads"},
        {9, 12, 2, 2, "market", "Trade followed them"},
    };
    ASSERT_EQ(built.cuts.size(), want.size());
    ASSERT_EQ(built.bounds.size(), want.size() + 1);
    EXPECT_EQ(built.bounds.front(), 0);
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const Cut& c = built.cuts[i];
        EXPECT_EQ(c.index, i);
        EXPECT_NEAR(c.start, want[i].start, 1e-9);
        EXPECT_NEAR(c.end, want[i].end, 1e-9);
        EXPECT_EQ(built.bounds[i + 1], c.end);
        EXPECT_EQ(c.phrase_index, want[i].phrase);
        EXPECT_EQ(c.item_index, want[i].part);
        ASSERT_TRUE(c.visual);
        EXPECT_EQ(c.visual->id, want[i].picture);
        EXPECT_EQ(c.keyword, want[i].keyword);
        EXPECT_EQ(c.item->text, in.parts[want[i].part].text);
        EXPECT_FALSE(c.weak);
        EXPECT_EQ(c.overlay.has_value(), i == 3);
        // A new line opens with the transition (0.44 s rounds to 0.4 s); every cut of a portrait video has the look.
        EXPECT_EQ(c.transition_in.has_value(), i == 1 || i == 3);
        if (c.transition_in) {
            EXPECT_EQ(kavro_core::json::to_text(*c.transition_in), R"({"type":"fade","duration":0.4})");
        }
        ASSERT_TRUE(c.adjust);
        EXPECT_EQ(c.adjust->as_object().at("vignette").as_int64(), 14);
        // Either zoom direction is accepted and the pan is just held to a range, so the test does
        // not pin the exact motion.
        if (c.visual->kind == "image") {
            const bool zoom_in = c.motion.zoom_from == 1.0 && c.motion.zoom_to == 1.12;
            const bool zoom_out = c.motion.zoom_from == 1.12 && c.motion.zoom_to == 1.0;
            EXPECT_TRUE(zoom_in || zoom_out);
            EXPECT_LE(std::abs(c.motion.pan_x), 0.6);
            EXPECT_LE(std::abs(c.motion.pan_y), 0.4);
        }
    }
    // The clip starts at random within its first four seconds.
    EXPECT_GE(built.cuts[1].video_offset, 0);
    // A start below 4 plus the 3 seconds shown ends before 7, well inside the ten-second clip.
    EXPECT_LT(built.cuts[1].video_offset, 4);

    // The pools: one empty pool per phrase, then each part's candidates, line words first, then the earlier finds of
    // each search.
    ASSERT_EQ(built.pools.size(), 6u);
    EXPECT_TRUE(built.pools[0].empty());
    std::vector<std::string> road_pool;
    for (const Visual& v : built.pools[4]) road_pool.push_back(v.id);
    // "dusk" is a clip, yet it comes before the image "desert" under the mix "images", because its
    // alt shares "roads" with the line.
    EXPECT_EQ(road_pool, (std::vector<std::string>{"dusk", "paved", "desert"}));

    // The same material and seed give the same timeline; without a transition or portrait neither is added.
    const build::Built again = build::run_timeline(in, build::Transition{"fade", 0.44}, true);
    EXPECT_EQ(again.cuts, built.cuts);
    const build::Built plain = build::run_timeline(in, std::nullopt, false);
    for (const Cut& c : plain.cuts) {
        EXPECT_FALSE(c.transition_in);
        EXPECT_FALSE(c.adjust);
    }
    EXPECT_EQ(build::build_timeline(in).cuts, plain.cuts);
}

TEST(TimelinePlanning, PoorMaterialStillGivesAWholeTimeline) {
    struct Case {
        const char* name;
        build::TimelineInput in;
    };
    std::vector<Case> cases;
    {
        build::TimelineInput in = three_lines();
        in.candidates.clear();
        cases.push_back({"no pictures at all", in});
    }
    {
        build::TimelineInput in = three_lines();
        in.words.clear();
        cases.push_back({"no timed words", in});
    }
    {
        build::TimelineInput in = three_lines();
        // The candidates go with the parts, as they pair by index; the topic picture is the one
        // thing left to show.
        in.parts.clear();
        in.candidates.clear();
        in.topic_pictures = {found("topic", "image", "rome")};
        cases.push_back({"no line parts", in});
    }
    {
        build::TimelineInput in = three_lines();
        in.duration = 30;  // the voiceover runs on long after its last timed word
        // One list for three parts: the other two have to count as having no candidates. The last
        // word ends at 11.9, which leaves 18.1 seconds of the 30 to be covered without any
        // timings.
        in.candidates.resize(1);
        cases.push_back({"timings short of the voiceover", in});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const build::Built built = build::build_timeline(c.in);
        ASSERT_FALSE(built.cuts.empty());
        EXPECT_EQ(built.cuts.front().start, 0);
        EXPECT_NEAR(built.cuts.back().end, c.in.duration, 1e-9);
        for (std::size_t i = 0; i < built.cuts.size(); ++i) {
            EXPECT_EQ(built.cuts[i].index, i);
            if (i > 0) {
                EXPECT_NEAR(built.cuts[i].start, built.cuts[i - 1].end, 1e-9);
            }
            // Together with the joins checked above, this rules out gaps, overlaps and cuts of no
            // length.
            EXPECT_GT(built.cuts[i].end, built.cuts[i].start);
        }
    }
    build::TimelineInput none = three_lines();
    none.duration = 0;
    const build::Built empty = build::build_timeline(none);
    EXPECT_TRUE(empty.cuts.empty());
    // With no cuts the bounds still hold the start, which keeps the rule of one more bound than
    // cuts.
    EXPECT_EQ(empty.bounds, (std::vector<double>{0}));
}

}  // namespace

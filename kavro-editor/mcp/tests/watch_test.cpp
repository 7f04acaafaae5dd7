// The clock text of the answers about a video, and the stretches left between kept ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/mcp/watch.h"

namespace {

using kavro_editor::mcp::direct::gaps_between;
using kavro_editor::mcp::watch::clock;

TEST(McpWatchClock, MinutesAndTenths) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {5, "0:05.0"},
        {83.4, "1:23.4"},
        {3600, "60:00.0"},
        {0, "0:00.0"},
        {-3, "0:00.0"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00.0"},
        {std::numeric_limits<double>::infinity(), "0:00.0"},
        // Rounded before it is split, so the seconds never read 60.
        {59.96, "1:00.0"},
        {119.95, "2:00.0"},
        {0.04, "0:00.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(clock(c.seconds), c.text);
    }
}

TEST(McpKeepOnly, TheStretchesBetweenTheKeptOnes) {
    using Spans = std::vector<std::pair<double, double>>;
    const struct {
        Spans keep;
        double total;
        Spans gaps;
    } cases[] = {
        {{}, 10, {{0, 10}}},
        {{}, 0, {}},
        {{{2, 4}}, 10, {{0, 2}, {4, 10}}},
        {{{0, 4}, {6, 10}}, 10, {{4, 6}}},
        {{{1, 5}, {3, 7}}, 10, {{0, 1}, {7, 10}}},    // overlapping spans merge
        {{{1, 5}, {2, 3}}, 10, {{0, 1}, {5, 10}}},    // one inside the other
        {{{2, 4}, {12, 14}}, 10, {{0, 2}, {4, 10}}},  // past the end: nothing there to take out
        {{{0, 10}}, 10, {}},
        {{{0, 5}, {5.0000005, 10}}, 10, {}},  // a microsecond is no gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keep));
        EXPECT_EQ(gaps_between(c.keep, c.total), c.gaps);
    }
}

// A span outside the video is refused whichever tool names it: kept, it would leave nothing; a span reaching past
// an end is taken for its part inside, and the answer says so.
TEST(McpSpansToCut, SpansOutsideTheVideoAreRefusedAndThosePartlyOutsideTakenInside) {
    using kavro_editor::mcp::direct::spans_to_cut;
    using kavro_editor::mcp::direct::Take;
    using Spans = std::vector<std::pair<double, double>>;
    const struct {
        Spans spans;
        double total;
        Take how;
        Spans cut;
        double taken;
        std::string said;  // the refusal, or the answer's note
        bool refused;
    } cases[] = {
        {{{50, 60}},
         10.5,
         Take::AllBut,
         {},
         0,
         "Nothing was cut: the part to keep 50\u201360 s lies outside the video (0:00.0\u20130:10.5).",
         true},
        {{{-3, -1}},
         10.5,
         Take::AllBut,
         {},
         0,
         "Nothing was cut: the part to keep -3\u2013-1 s lies outside the video (0:00.0\u20130:10.5).",
         true},
        {{{50, 60}},
         10.5,
         Take::Spans,
         {},
         0,
         "Nothing was cut: the stretch 50\u201360 s lies outside the video (0:00.0\u20130:10.5).",
         true},
        {{{10.5, 11}},
         10.5,
         Take::Spans,
         {},
         0,
         "Nothing was cut: the stretch 10.5\u201311 s lies outside the video (0:00.0\u20130:10.5).",
         true},
        // One span outside refuses the call: the others are not cut without it.
        {{{1, 2}, {50, 60}},
         10.5,
         Take::Spans,
         {},
         0,
         "Nothing was cut: the stretch 50\u201360 s lies outside the video (0:00.0\u20130:10.5).",
         true},
        {{{0, 1}},
         0,
         Take::AllBut,
         {},
         0,
         "Nothing was cut: the part to keep 0\u20131 s lies outside the video (0:00.0\u20130:00.0).",
         true},
        {{{8, 12}},
         10.5,
         Take::Spans,
         {{8, 10.5}},
         2.5,
         " Only the part inside the video was cut: 8\u201310.5 s of 8\u201312 s.",
         false},
        {{{8, 12}},
         10.5,
         Take::AllBut,
         {{0, 8}},
         8,
         " Only the part inside the video was kept: 8\u201310.5 s of 8\u201312 s.",
         false},
        {{{-2, 3}, {6, 7}},
         10.5,
         Take::AllBut,
         {{3, 6}, {7, 10.5}},
         6.5,
         " Only the part inside the video was kept: 0\u20133 s of -2\u20133 s.",
         false},
        {{{1, 3}, {2, 4}}, 10.5, Take::Spans, {{1, 4}}, 3, "", false},          // overlapping spans are counted once
        {{{6, 7}, {1, 2}}, 10.5, Take::Spans, {{1, 2}, {6, 7}}, 2, "", false},  // in any order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.spans) + (c.how == Take::Spans ? " cut out" : " kept"));
        const auto take = spans_to_cut(c.spans, c.total, c.how, 30);
        ASSERT_EQ(take.has_value(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(take.error(), c.said);
            continue;
        }
        EXPECT_EQ(take->cut, c.cut);
        EXPECT_DOUBLE_EQ(take->taken, c.taken);
        EXPECT_EQ(take->note, c.said);
    }
}

// A span given backwards is refused by its place in the list, whichever tool names it and wherever it stands,
// and nothing is cut; parts to keep that cover the whole video, and stretches that leave less than a frame of it,
// are refused for what they are.
TEST(McpSpansToCut, ASpanGivenBackwardsOrKeepingEverythingIsRefused) {
    using kavro_editor::mcp::direct::spans_to_cut;
    using kavro_editor::mcp::direct::Take;
    using Spans = std::vector<std::pair<double, double>>;
    const struct {
        Spans spans;
        Take how;
        const char* code;
        const char* said;
    } cases[] = {
        {{{1, 2}, {5, 3}},
         Take::AllBut,
         "backwards-span",
         "spans[1]: 5\u20133 s is not taken (its end must come after its start)."},
        {{{1, 2}, {5, 3}},
         Take::Spans,
         "backwards-span",
         "spans[1]: 5\u20133 s is not taken (its end must come after its start)."},
        {{{5, 3}},
         Take::Spans,
         "backwards-span",
         "spans[0]: 5\u20133 s is not taken (its end must come after its start)."},
        {{{3, 4}, {1, 2}, {0.5, 0.2}},
         Take::AllBut,
         "backwards-span",
         "spans[2]: 0.5\u20130.2 s is not taken (its end must come after its start)."},
        {{{2, 2}},
         Take::Spans,
         "backwards-span",
         "spans[0]: 2\u20132 s is not taken (its end must come after its start)."},
        // Backwards before outside: the first span is named as the list gives it.
        {{{5, 3}, {50, 60}},
         Take::Spans,
         "backwards-span",
         "spans[0]: 5\u20133 s is not taken (its end must come after its start)."},
        {{{0, 7}},
         Take::AllBut,
         "keeps-whole-video",
         "Nothing was cut: the parts to keep cover the whole video (0:00.0\u20130:07.0)."},
        {{{-1, 20}},
         Take::AllBut,
         "keeps-whole-video",
         "Nothing was cut: the parts to keep cover the whole video (0:00.0\u20130:07.0)."},
        {{{3, 7}, {0, 3.5}},
         Take::AllBut,
         "keeps-whole-video",
         "Nothing was cut: the parts to keep cover the whole video (0:00.0\u20130:07.0)."},
        // Cutting the whole video out is refused alike: it would leave no video, not one of 0:00.0.
        {{{0, 7}},
         Take::Spans,
         "cuts-whole-video",
         "Nothing was cut: the stretches cover the whole video (0:00.0\u20130:07.0), which would leave nothing."},
        {{{-1, 3}, {2.5, 20}},
         Take::Spans,
         "cuts-whole-video",
         "Nothing was cut: the stretches cover the whole video (0:00.0\u20130:07.0), which would leave nothing."},
        {{{0.01, 6.99}},
         Take::Spans,
         "cuts-whole-video",
         "Nothing was cut: the stretches cover the whole video (0:00.0\u20130:07.0), which would leave nothing."},
        {{{3, 3.01}},
         Take::AllBut,
         "cuts-whole-video",
         "Nothing was cut: the parts to keep are shorter than a frame, which would leave nothing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.spans) + (c.how == Take::Spans ? " cut out" : " kept"));
        const auto take = spans_to_cut(c.spans, 7, c.how, 30);
        ASSERT_FALSE(take.has_value());
        EXPECT_EQ(take.error().code, c.code);
        EXPECT_EQ(take.error().message, c.said);
    }
}

}  // namespace

namespace {

using kavro_editor::mcp::watch::Cell;

TEST(McpWatchSheet, CellsKeepTheFrameShapeWithinTheirWidths) {
    const struct {
        double rw, rh;
        std::optional<std::uint64_t> width;
        Cell cell;
    } cases[] = {
        {16, 9, std::nullopt, {320, 180}}, {16, 9, 50, {120, 68}},
        {16, 9, 1000, {640, 360}},         {16, 9, 321, {320, 180}},
        {9, 16, std::nullopt, {320, 568}}, {0, 0, std::nullopt, {320, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rw << ":" << c.rh << " " << c.width.value_or(0));
        EXPECT_EQ(kavro_editor::mcp::watch::cell(c.rw, c.rh, c.width), c.cell);
    }
}

TEST(McpWatchSheet, FourCellsARowEachLabelledOnADarkenedStrip) {
    const Cell cell{120, 66};
    // Five grey pictures: two rows, the last three cells of the second row black.
    const std::vector<std::vector<std::uint8_t>> pictures(5, std::vector<std::uint8_t>(120 * 66 * 4, 200));
    const std::vector<double> times = {0, 1, 2, 3, 65.3};
    const auto sheet = kavro_editor::mcp::watch::sheet(pictures, times, cell);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width, (120u + 4) * 4 + 4);
    EXPECT_EQ(sheet->height, (66u + 4) * 2 + 4);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return sheet->rgb[(y * sheet->width + x) * 3]; };
    EXPECT_EQ(at(0, 0), 0) << "the border is black";
    EXPECT_EQ(at(4 + 100, 4 + 50), 200) << "inside the first cell, away from its label";
    EXPECT_EQ(at(124 + 4 + 60, 70 + 4 + 30), 0) << "the second row's second cell has no picture";
    EXPECT_EQ(at(9, 9), 200 >> 2) << "the label's strip is darkened";
    // "1 0:00.0": the digit 1's top row is 010, so its middle column is lit at the glyph's top.
    EXPECT_EQ(at(11 + 3, 11), 255);
    EXPECT_EQ(at(11, 11), 200 >> 2);
    EXPECT_FALSE(kavro_editor::mcp::watch::sheet({}, times, cell));
}

}  // namespace

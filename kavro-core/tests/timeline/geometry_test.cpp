#include "kavro_core/timeline/geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavro_core;
using namespace kavro_core::timeline::geometry;
using Kind = LaneHit::Kind;

namespace {

// One effect lane, two layer lanes (lane 1 holds media, lane 0 is short), a tall caption row and two music
// lanes (lane 1 short) of a project that is not own.
LaneInput mixed_rows() {
    LaneInput in;
    in.effect_lanes = 1;
    in.overlay_lanes = 2;
    in.media = {false, true};
    in.sizes = {0, UNSET_SIZE};
    in.caption_size = TrackSize::Tall;
    in.music_lanes = 2;
    in.music_sizes = {std::nullopt, TrackSize::Short};
    return in;
}

overlays::Overlay layer(std::uint64_t lane, bool graphic) {
    overlays::Overlay o;
    o.lane = lane;
    o.visual.kind = "image";
    if (graphic) {
        json::Object g;
        g["kind"] = "text";
        o.visual.extra["graphic"] = std::move(g);
    }
    return o;
}

}  // namespace

TEST(LaneLayout, StacksRowsInScreenOrderBelowTheRuler) {
    const LaneLayout l = lane_layout(mixed_rows());
    // Without a height the padding is 24, so the first row starts at 48.
    EXPECT_EQ(l.top, 48);
    EXPECT_EQ(l.effects, (std::vector<LaneBox>{{48, 24}}));
    EXPECT_EQ(l.overlays, (std::vector<LaneBox>{{128, 18}, {74, 52}}));  // lane 1 (media, unset size) on top
    EXPECT_EQ(l.layers_top, 74);
    EXPECT_EQ(l.divider_y, 73);
    EXPECT_EQ(l.captions, (LaneBox{148, 40}));
    EXPECT_EQ(l.lines, (LaneBox{190, 24}));
    EXPECT_EQ(l.main, (LaneBox{216, 76}));
    EXPECT_EQ(l.voice, (LaneBox{294, 50}));
    EXPECT_EQ(l.music, (std::vector<LaneBox>{{346, 50}, {398, 34}}));
    EXPECT_EQ(l.bottom, 432);
    EXPECT_EQ(l.height, 24 + 432);
    EXPECT_EQ(l.wave_offset, 0);
    EXPECT_EQ(l.media, (std::vector<bool>{false, true}));
    EXPECT_EQ(l.hide_captions, ROW_UNSET);
    EXPECT_EQ(l.hide_lines, ROW_UNSET);
}

TEST(LaneLayout, CentresRowsInATallView) {
    // The rows above take 368 pixels plus 8 gaps of 2.
    struct Case {
        double height;
        double top;
        double total;
    };
    const Case cases[] = {
        {1000, 296 + 24, 1000},  // (1000 - 24 - 384) / 2 = 296
        {1001, 296 + 24, 1001},  // 296.5 is cut toward zero
        {400, 48, 456},          // too short: padding stays 24 and the total grows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LaneInput in = mixed_rows();
        in.height = c.height;
        const LaneLayout l = lane_layout(in);
        EXPECT_EQ(l.top, c.top);
        EXPECT_EQ(l.effects[0].top, c.top);
        EXPECT_EQ(l.bottom, c.top + 384);
        EXPECT_EQ(l.height, c.total);
    }
}

TEST(LaneLayout, RowVisibilityByProjectKindAndSwitches) {
    struct Case {
        bool own;
        std::uint8_t hide_captions;
        std::uint8_t hide_lines;
        bool captions;
        bool lines;
        bool voice;
    };
    const Case cases[] = {
        {false, ROW_UNSET, ROW_UNSET, true, true, true}, {false, ROW_HIDE, ROW_HIDE, false, false, true},
        {false, ROW_SHOW, ROW_SHOW, true, true, true},   {true, ROW_UNSET, ROW_SHOW, false, false, false},
        {true, ROW_SHOW, ROW_SHOW, true, false, false},  {true, ROW_HIDE, ROW_UNSET, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << " captions " << int(c.hide_captions) << " lines "
                                        << int(c.hide_lines));
        LaneInput in;
        in.own_project = c.own;
        in.hide_captions = c.hide_captions;
        in.hide_lines = c.hide_lines;
        in.music_lanes = 1;
        const LaneLayout l = lane_layout(in);
        EXPECT_EQ(l.captions.height, c.captions ? 24 : 0);
        EXPECT_EQ(l.lines.height, c.lines ? 24 : 0);
        EXPECT_EQ(l.voice.height, c.voice ? 50 : 0);
        EXPECT_EQ(l.hide_lines, c.own ? ROW_UNSET : c.hide_lines);
        // Hidden rows take no room: the main track follows the shown rows directly.
        const double above = (c.captions ? 26 : 0) + (c.lines ? 26 : 0);
        EXPECT_EQ(l.main.top, 48 + above);
        EXPECT_EQ(l.bottom, l.main.top + 76 + (c.voice ? 52 : 0) + 52);  // one music lane below
    }
}

TEST(LaneLayout, WaveSizeAndMusicLaneLimit) {
    struct Case {
        WaveSize wave;
        double main;
    };
    for (const Case& c : {Case{WaveSize::Small, 56}, Case{WaveSize::Default, 76}, Case{WaveSize::Large, 106}}) {
        LaneInput in;
        in.wave = c.wave;
        in.music_lanes = 6;
        const LaneLayout l = lane_layout(in);
        EXPECT_EQ(l.main.height, c.main);
        EXPECT_EQ(l.wave_offset, c.main - 76);
        EXPECT_EQ(l.music_lanes, 4u);
        ASSERT_EQ(l.music.size(), 4u);
        EXPECT_EQ(l.bottom, l.music[3].top + 50);
    }
}

TEST(LaneLayout, LayerLaneHeightsBySizeAndMedia) {
    struct Case {
        std::uint8_t size;
        bool media;
        double height;
    };
    const Case cases[] = {{0, false, 18}, {1, false, 24}, {2, false, 40}, {UNSET_SIZE, false, 24},
                          {0, true, 36},  {1, true, 52},  {2, true, 76},  {UNSET_SIZE, true, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.size) << " media " << c.media);
        LaneInput in;
        in.overlay_lanes = 1;
        in.sizes = {c.size};
        in.media = {c.media};
        EXPECT_EQ(lane_layout(in).overlays[0].height, c.height);
        EXPECT_EQ(layer_row_height(in.media, in.sizes, 0), c.height) << "a lane not laid out yet";
    }
    // Lanes past the end of both lists are plain default lanes.
    LaneInput in;
    in.overlay_lanes = 3;
    in.media = {true};
    EXPECT_EQ(lane_layout(in).overlays[2].height, 24);
    EXPECT_EQ(layer_row_height(in.media, in.sizes, 7), 24);
}

TEST(HitLane, EveryPixelFromTheFirstRowToTheLastHitsARow) {
    const LaneLayout l = lane_layout(mixed_rows());
    struct Case {
        double y;
        LaneHit hit;
    };
    const Case cases[] = {
        {0, {Kind::Ruler, 0}},     {46.99, {Kind::Ruler, 0}},  {47, {Kind::Effect, 0}},  // top - 1 is on the first row
        {72.5, {Kind::Effect, 0}},  // in the gap, one pixel below the bottom edge at 72
        {73, {Kind::Layer, 1}},     // the margins meet in the middle of the gap
        {126.9, {Kind::Layer, 1}},  // bottom at 126
        {127, {Kind::Layer, 0}},   {150, {Kind::Captions, 0}}, {200, {Kind::Lines, 0}},
        {215, {Kind::Main, 0}},    {300, {Kind::Voice, 0}},    {346, {Kind::Music, 0}},
        {432.9, {Kind::Music, 1}}, {433, {Kind::Nothing, 0}},  {1000, {Kind::Nothing, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(hit_lane(l, c.y), c.hit);
    }
}

TEST(HitLane, HiddenRowsAreNeverHit) {
    LaneInput in;
    in.own_project = true;
    in.music_lanes = 1;
    const LaneLayout l = lane_layout(in);
    ASSERT_EQ(l.captions.height, 0);
    EXPECT_EQ(hit_lane(l, l.captions.top), (LaneHit{Kind::Main, 0}));
    EXPECT_EQ(hit_lane(l, l.main.top + 76), (LaneHit{Kind::Main, 0}));
    EXPECT_EQ(hit_lane(l, l.main.top + 77), (LaneHit{Kind::Music, 0}));
}

TEST(MediaLanes, MarksLanesHoldingPicturesOrVideos) {
    const kavro_core::lists::List<overlays::Overlay> list = {layer(0, true), layer(3, false), layer(1, false),
                                                             layer(5, true)};
    EXPECT_EQ(media_lanes(list), (std::vector<bool>{false, true, false, true}));
    EXPECT_TRUE(media_lanes(kavro_core::lists::List<overlays::Overlay>{layer(2, true)}).empty());
}

TEST(RulerTicks, FirstStepAtLeast120PixelsApart) {
    struct Case {
        double scale;
        double fps;
        TickSteps steps;
    };
    const Case cases[] = {
        {5, 30, {30, 10}},  // 5 × 15 = 75 is too close, 5 × 30 = 150 fits
        {100, 30, {2, 0.2}},
        {120, 30, {1, 0.2}},                // exactly 120 pixels fits
        {0.01, 30, {3600, 900}},            // nothing fits: the last row
        {1200, 30, {10.0 / 30, 2.0 / 30}},  // frames: 1 → 40 px, 2 → 80 px, 10 → 400 px
        {1200, 29.97, {10.0 / 30, 2.0 / 30}},
        {250, 24, {15.0 / 24, 3.0 / 24}},  // the 0.5 s row; 15 frames are 156 pixels
        {5000, 30, {1.0 / 30, 1.0 / 30}},
        {1200, 0, {1, 1}},  // a frame rate below 1 counts as one frame a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " px/s at " << c.fps);
        EXPECT_EQ(ruler_ticks_at(c.scale, c.fps), c.steps);
    }
}

TEST(TickLabel, MinutesOrHoursWithTenthsUnderASecond) {
    struct Case {
        double t;
        double step;
        std::string text;
    };
    const Case cases[] = {
        {65.04, 5, "01:05"},     {3725.5, 0.5, "1:02:05.5"}, {0, 1, "00:00"},
        {59.96, 0.5, "01:00.0"}, {3599.9, 1, "59:59"},       {3600, 60, "1:00:00"},
        {0.05, 0.2, "00:00.1"},  {0.04, 0.2, "00:00.0"},     {36000, 600, "10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(tick_label(c.t, c.step), c.text);
    }
}

TEST(TickLabel, FramesInsideASecond) {
    struct Case {
        double t;
        double step;
        double fps;
        std::string text;
    };
    const Case cases[] = {
        {1.5, 0.5, 30, "15f"},
        {2, 0.5, 30, "00:02"},
        {2, 1, 30, "00:02"},
        {1.0 / 30, 1.0 / 30, 30, "1f"},
        {3661, 0.5, 30, "1:01:01"},
        {1.5, 0.5, 29.97, "15f"},
        {0.4, 0.5, 0, "00:00"},  // a frame rate of 0 counts as one frame a second
        {0.6, 0.5, 0, "00:01"},
        // Ticks stand on whole frames a second: a tick at 17 s at 29.97 is a second, not frame 29.
        {17, 0.5, 29.97, "00:17"},
        {100, 0.5, 29.97, "01:40"},
        {100.5, 0.5, 23.976, "12f"},
        {0.3333, 1.0 / 3, 30, "10f"},  // a tick's time kept to four decimals stays on its frame
        {-1.0 / 30, 0.5, 30, "29f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(tick_label_at(c.t, c.step, c.fps), c.text);
    }
}

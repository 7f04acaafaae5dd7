#include "kavro_core/frames.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cmath>
#include <limits>

using namespace kavro_core;

TEST(CustomFrame, ReducesAndNamesPresets) {
    struct Case {
        std::uint32_t w, h;
        std::optional<std::string> frame;
    };
    const Case cases[] = {
        {1920, 1080, "16:9"},
        {1080, 1920, "9:16"},
        {1440, 1080, "4:3"},
        {1000, 1000, "1:1"},
        {1080, 1350, "4:5"},
        {2560, 1080, "64:27"},
        {2350, 1000, "47:20"},
        {8000, 1000, "8:1"},
        {9000, 1000, {}},
        {0, 720, {}},
        {1280, 0, {}},
        {10007, 10009, {}},
        {10000, 9999, "10000:9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(frames::custom_frame(c.w, c.h), c.frame);
    }
}

TEST(CustomTerms, AcceptsOnlyPlainBoundedRatios) {
    struct Case {
        const char* text;
        std::optional<frames::Terms> terms;
    };
    const Case cases[] = {
        {"21:9", frames::Terms{21, 9}},
        {"10000:1250", frames::Terms{10000, 1250}},
        {"1:8", frames::Terms{1, 8}},
        {"1:9", {}},
        {"10001:10000", {}},
        {"021:9", {}},
        {"+21:9", {}},
        {"21:9:1", {}},
        {"21 :9", {}},
        {"2.5:1", {}},
        {"0:0", {}},
        {"123456:100000", {}},
        {":", {}},
        {"", {}},
        {"16x9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(frames::custom_terms(c.text), c.terms);
    }
}

TEST(FrameTexts, PresetsCustomAndFallbackRatio) {
    EXPECT_EQ(frames::ratio("5.8-inch"), (frames::Ratio{1125, 2436}));
    EXPECT_EQ(frames::ratio("2.35:1"), (frames::Ratio{235, 100}));
    EXPECT_EQ(frames::ratio("21:9"), (frames::Ratio{21, 9}));
    for (const char* bad : {"021:9", "+21:9", "21:9:1", "", "wide"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(frames::ratio(bad), (frames::Ratio{16, 9}));
    }

    EXPECT_FALSE(frames::is_custom_frame("4:5"));
    EXPECT_TRUE(frames::is_custom_frame("5:4"));
    EXPECT_FALSE(frames::is_custom_frame("2.35:1"));
    EXPECT_TRUE(frames::is_video_frame("2.35:1"));
    EXPECT_TRUE(frames::is_video_frame("4:5"));
    EXPECT_TRUE(frames::is_video_frame("5:4"));
    EXPECT_FALSE(frames::is_video_frame("5.8-Inch"));
}

TEST(FrameRates, ExactValuesOnly) {
    for (double fps : frames::FRAME_RATES) EXPECT_TRUE(frames::is_frame_rate(fps)) << fps;
    EXPECT_TRUE(frames::is_frame_rate(29.97));
    EXPECT_FALSE(frames::is_frame_rate(30000.0 / 1001.0));
    EXPECT_FALSE(frames::is_frame_rate(48));
    EXPECT_FALSE(frames::is_frame_rate(0));
}

TEST(FrameGrid, OnlyFinitePositiveRatesAreUsable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{24, 24},  {29.97, 29.97}, {1e308, 1e308}, {1e-9, 1e-9}, {0, 30},
                                               {-25, 30}, {nan, 30},      {inf, 30},      {-inf, 30}};
    for (const auto& [fps, usable] : cases) EXPECT_EQ(frame_grid::usable_rate(fps), usable) << fps;
}

TEST(FrameGrid, SnapsToTheNearestFrameAndTestsAFrameOnEachSide) {
    struct Case {
        double start, end, t, fps;
        double snapped;
        bool each_side;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 2, 1.01, 30, 1.0, true},
        {0, 2, 1.02, 30, 1.0333333333333334, true},
        {0, 2, 1.0 / 60, 30, 1.0 / 30, true},                // half a frame rounds up
        {0, 2, 0.01, 30, 0.0, false},                        // nothing before the split
        {1.0, 2, 1.0 + 1.0 / 30, 30, 1.0 + 1.0 / 30, true},  // exactly one frame, with the grid's rounding
        {0, 1.0 / 29.97 * 2, 1.0 / 29.97, 29.97, 1.0 / 29.97, true},
        {0, 1, 0.96, 24, 0.9583333333333334, true},
        {0, 1, 0.99, 24, 1.0, false},  // nothing after the split
        {0, 2, nan, 30, nan, false},
        {0, 2, 1, nan, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << " at " << c.fps);
        const double s = frame_grid::snap(c.t, c.fps);
        if (std::isnan(c.snapped)) {
            EXPECT_TRUE(std::isnan(s));
        } else {
            EXPECT_DOUBLE_EQ(s, c.snapped);
        }
        EXPECT_EQ(frame_grid::frame_each_side(c.start, c.end, s, c.fps), c.each_side);
    }
}

namespace {
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr std::int64_t MOST = static_cast<std::int64_t>(frame_grid::FRAME_LIMIT);
}  // namespace

TEST(FrameGrid, TheFrameOnScreenIsTheLastOneStartedEvenForTimesStoredFromFrames) {
    struct Case {
        double t, fps;
        std::int64_t frame;
    };
    const Case cases[] = {
        {123.0 / 30, 30, 123},  // 30 × (123 / 30) is a hair below 123
        {4.0999, 30, 122},     {61 / 29.97, 29.97, 61}, {29 / 23.976, 23.976, 29}, {0, 30, 0},        {-0.01, 30, -1},
        {NAN_VALUE, 30, 0},    {1, NAN_VALUE, 0},       {1e300, 30, MOST},         {-INF, 30, -MOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << " at " << c.fps);
        EXPECT_EQ(frame_grid::shown_index(c.t, c.fps), c.frame);
    }
}

// Stored times are kept to the microsecond: a time stored from frame n (a marker, a cut point, the playhead kept
// between sessions) is on frame n again when read back, at every rate, and the frame clock names that frame.
TEST(FrameGrid, ATimeStoredToTheMicrosecondFromAFrameIsOnThatFrame) {
    for (const double fps : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0, 120.0}) {
        for (std::int64_t n = 0; n < 2000; ++n) {
            const double stored = std::round(static_cast<double>(n) / fps * 1e6) / 1e6;
            SCOPED_TRACE(::testing::Message() << "frame " << n << " at " << fps << " stored as " << stored);
            ASSERT_EQ(frame_grid::shown_index(stored, fps), n);
        }
    }
    EXPECT_EQ(kavro_core::format::clock_text(6.033333, 30, true, false), "00:00:06:01") << "181 / 30, stored";
    EXPECT_EQ(kavro_core::format::clock_text(12.533333, 30, true, false), "00:00:12:16") << "376 / 30, stored";
    EXPECT_EQ(kavro_core::format::clock_text(6.0333, 30, true, false), "00:00:06:00") << "a tenth of a frame before";
}

// The player shows the frame on screen, inside the project: at its end the last frame, and whatever is added at
// the playhead starts on that frame.
TEST(FrameGrid, ThePlayerShowsAFrameInsideTheProject) {
    struct Case {
        double t, fps, duration;
        std::int64_t frame;
    };
    const std::int64_t MOST_FRAME = (std::int64_t{1} << 61) - 1;
    const Case cases[] = {
        {0, 30, 4, 0},
        {1.0, 30, 4, 30},  // on a frame's edge
        {0.99999999, 30, 4, 30},
        {1.026, 30, 4, 30},  // past half-way to frame 31
        {3.99, 30, 4, 119},
        {4, 30, 4, 119},  // the end shows the last frame
        {8, 30, 8, 239},
        {99, 30, 4, 119},
        {-1, 30, 4, 0},
        {NAN_VALUE, 30, 4, 0},
        {5, 30, 0, 0},
        {1, 0, 4, 30},
        // A tail of less than half a frame past the last whole frame: the end shows the last frame, 359.
        {12.0123, 30, 12.0123, 359},
        {12, 30, 12, 359},
        // Absurd rates and lengths: the frame number saturates at the frame grid's limit.
        {2, 1e6, 4, 2'000'000},
        {1, 1e-9, 4, 0},
        {1, 1e308, 4, MOST_FRAME},
        {1e300, 30, 1e300, MOST_FRAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.t << "s at " << c.fps << " of " << c.duration);
        EXPECT_EQ(frame_grid::player_frame(c.t, c.fps, c.duration), c.frame);
        EXPECT_EQ(frame_grid::player_frame_start(c.t, c.fps, c.duration),
                  static_cast<double>(c.frame) / frame_grid::usable_rate(c.fps));
    }
    EXPECT_DOUBLE_EQ(frame_grid::player_frame_start(8, 30, 8), 239.0 / 30) << "7.967 s, the last frame's start";
}

// The end is exclusive and lies on the frame nearest to it, as a clip's end does: every frame counted is one a clip
// reaching the project's end shows on, and none is left for nothing to cover.
// A frame key moves the frame on screen by one from wherever the playhead is, the end included, and never past the
// first or last frame; a cut point is the first frame a cut starting there is on screen in.
TEST(FrameGrid, StepsMoveTheFrameOnScreenAndACutIsFirstShownOnTheFrameFromIt) {
    struct Step {
        double t;
        std::int64_t count;
        double fps, duration, to;
    };
    const Step steps[] = {
        {16, -1, 25, 16, 398.0 / 25},  // at the end the last frame (399) is shown: one back is 398
        {15.96, -1, 25, 16, 398.0 / 25}, {15.96, 1, 25, 16, 399.0 / 25},  {16, 1, 25, 16, 399.0 / 25},
        {0.013, 1, 25, 16, 1.0 / 25},    {0.013, -1, 25, 16, 0},          {3, -1000, 30, 9, 0},
        {3, 1000, 30, 9, 269.0 / 30},    {3, INT64_MIN, 30, 9, 0},        {3, INT64_MAX, 30, 9, 269.0 / 30},
        {NAN_VALUE, 1, 30, 9, 1.0 / 30}, {1, 1, NAN_VALUE, 9, 31.0 / 30}, {1, 1, 30, NAN_VALUE, 0},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(::testing::Message() << c.t << " by " << c.count << " at " << c.fps << " of " << c.duration);
        EXPECT_DOUBLE_EQ(frame_grid::player_step(c.t, c.count, c.fps, c.duration), c.to);
    }
    struct Cut {
        double t, fps, frame;
    };
    const Cut cuts[] = {{3.18, 30, 96},    {3.2, 30, 96}, {6, 30, 180},         {6.033333, 30, 181},
                        {6.0334, 30, 182}, {0, 25, 0},    {2 / 29.97, 29.97, 2}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(::testing::Message() << c.t << " at " << c.fps);
        EXPECT_EQ(frame_grid::first_from(c.t, c.fps), c.frame);
        EXPECT_DOUBLE_EQ(frame_grid::first_start_from(c.t, c.fps), c.frame / c.fps);
    }
}

TEST(FrameGrid, AProjectHoldsTheFramesBeforeItsEndOnTheGrid) {
    struct Case {
        double duration, fps;
        std::int64_t count, last;
    };
    const Case cases[] = {
        {3, 30, 90, 89},
        {31.0 / 30, 30, 31, 30},         // 30 × (31 / 30) is a hair above 31: no 32nd frame
        {125 / 29.97, 29.97, 125, 124},  // the same at 29.97
        {25 / 23.976, 23.976, 25, 24},
        {31.0 / 30 + 1e-9, 30, 31, 30},  // a nanosecond over the last frame's end adds none
        {4.11, 30, 123, 122},            // under half a frame past frame 123's start: no clip ending there shows on it
        {4.12, 30, 124, 123},            // over half a frame: a clip ending there shows on frame 123
        {12.0123, 30, 360, 359},         // 12 s and a sound's tail: 360 frames, not a 361st that is black
        {20.0 + 1e-7, 30, 600, 599},
        {10, 29.97, 300, 299},
        {0, 30, 0, 0},
        {-1, 30, 0, 0},
        {NAN_VALUE, 30, 0, 0},
        {2, NAN_VALUE, 0, 0},
        {1e300, 30, MOST, MOST - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.duration << " at " << c.fps);
        EXPECT_EQ(frame_grid::frame_count(c.duration, c.fps), c.count);
        EXPECT_EQ(frame_grid::last_frame(c.duration, c.fps), c.last);
    }
}

TEST(FrameGrid, ACopyOfAClipHasItsNearestWholeFramesAndAtLeastOne) {
    struct Case {
        double length, fps;
        std::int64_t frames;
    };
    const Case cases[] = {
        {2, 30, 60},    {2.016, 30, 60}, {2.017, 30, 61}, {10, 29.97, 300},   {1.0 / 60, 30, 1},  // half rounds up
        {0.001, 30, 1}, {0, 30, 1},      {-3, 30, 1},     {NAN_VALUE, 30, 1}, {1, NAN_VALUE, 1}, {1e300, 30, MOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " at " << c.fps);
        EXPECT_EQ(frame_grid::copy_frames(c.length, c.fps), c.frames);
    }
}

TEST(FrameGrid, ConsecutiveFramesShareNoSoundSampleAndMissNone) {
    struct Case {
        std::int64_t frame;
        double fps;
        std::size_t first;
    };
    const Case cases[] = {
        {0, 30, 0},       {1, 30, 1600},     {1, 29.97, 1602},
        {2, 29.97, 3203}, {1, 23.976, 2002}, {30000, 30000.0 / 1001, 48048000},  // a thousand and one seconds
        {-1, 30, 0},      {1, NAN_VALUE, 0}, {1, 0, static_cast<std::size_t>(MOST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame << " at " << c.fps);
        EXPECT_EQ(frame_grid::first_sample(c.frame, c.fps, 48000), c.first);
    }
    // Over a long run at a rate whose frames are no whole number of samples, the frames' slices tile the sound.
    std::size_t total = 0;
    for (std::int64_t k = 0; k < 30000; ++k) {
        const double fps = 30000.0 / 1001;
        const std::size_t a = frame_grid::first_sample(k, fps, 48000), b = frame_grid::first_sample(k + 1, fps, 48000);
        ASSERT_GE(b - a, 1601U) << k;
        ASSERT_LE(b - a, 1602U) << k;
        total += b - a;
    }
    EXPECT_EQ(total, 48048000U);
}

TEST(FrameGrid, AClockCountsWholeFramesASecond) {
    struct Case {
        std::int64_t frame;
        double fps;
        double rate;
        frame_grid::Clock clock;
    };
    const Case cases[] = {
        {0, 30, 30, {0, 0}},
        {29, 30, 30, {0, 29}},
        {30, 30, 30, {1, 0}},
        {3 * 3600 * 30 + 7, 30, 30, {3 * 3600, 7}},
        {59, 29.97, 30, {1, 29}},
        {47, 23.976, 24, {1, 23}},
        {-1, 30, 30, {-1, 29}},
        {-30, 30, 30, {-1, 0}},
        {5, 0, 1, {5, 0}},
        {5, NAN_VALUE, 1, {5, 0}},
        {5, -24, 1, {5, 0}},
        {5, 0.4, 1, {5, 0}},
        {7, 1e300, frame_grid::FRAME_LIMIT, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame << " at " << c.fps);
        EXPECT_EQ(frame_grid::whole_rate(c.fps), c.rate);
        const frame_grid::Clock got = frame_grid::clock_of(c.frame, c.fps);
        EXPECT_EQ(got.seconds, c.clock.seconds);
        EXPECT_EQ(got.frame, c.clock.frame);
    }
}

/*
 * Exercises the player's meter, peak reader, colour scopes, pan and zoom maths and platform
 * overlay boxes with small inputs whose results can be worked by hand. The meter is the part with
 * state: step_meter takes a MeterState and a time in milliseconds and returns the next state, so
 * the tests pass each result into the following step and the order of times matters. The other
 * functions are called on plain values and compared with tables of cases. SCOPED_TRACE names the
 * running case, since a failure inside a shared loop would otherwise not tell which row it came
 * from.
 */
#include "kavro_core/player_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kavro_core/guides.h"

namespace {

using namespace kavro_core::player_tools;

TEST(Meter, RisesAtOnceFallsAt20DbASecondAndHoldsPeaks) {
    const double none[] = {0.0};
    const double full[] = {1.0};
    // Peaks are linear amplitudes, so a dB value is turned back with 10^(dB/20): -10 dB is about
    // 0.316 and -6 dB about 0.501.
    const double minus10[] = {std::pow(10.0, -10.0 / 20)};
    const double minus6[] = {std::pow(10.0, -6.0 / 20)};

    MeterState m = step_meter(empty_meter(1), none, 1000);
    EXPECT_DOUBLE_EQ(m.levels[0], -60) << "silence reads the floor";
    EXPECT_EQ(m.at, std::optional<double>(1000));
    // A fresh meter has no earlier step to measure a fall from, so full scale reads 0 dB whatever
    // the time passed in.
    m = step_meter(empty_meter(1), full, 5000);
    EXPECT_NEAR(m.levels[0], 0, 1e-12) << "the first step has no fall";

    // At 20 dB a second, 500 ms of silence takes off 10 dB, from -10 to -20.
    m = step_meter(empty_meter(1), minus10, 0);
    m = step_meter(m, none, 500);
    EXPECT_NEAR(m.levels[0], -20, 1e-9) << "a level of -10 dB reads -20 dB half a second later";

    // By 1400 ms the level has fallen 28 dB to -34 while the peak still shows -6. By 1600 ms the
    // level is -38 and the peak takes that value, with peak_at moved to the time of the drop.
    m = step_meter(empty_meter(1), minus6, 0);
    m = step_meter(m, none, 1400);
    EXPECT_NEAR(m.peaks[0], -6, 1e-9) << "held 1.4 s after";
    m = step_meter(m, none, 1600);
    EXPECT_DOUBLE_EQ(m.peaks[0], m.levels[0]) << "dropped to the level at 1.6 s";
    EXPECT_DOUBLE_EQ(m.peak_at[0], 1600);
}

TEST(Meter, ClipLightsLatchUntilClearedAndChannelsShareTheLastPeak) {
    struct Case {
        double peak;
        bool clip;
    };
    // The threshold lies above 0.94 and no higher than 0.95, and a peak equal to CLIP_LEVEL
    // already lights the clip.
    for (const Case c : {Case{0.95, true}, Case{0.94, false}, Case{CLIP_LEVEL, true}}) {
        SCOPED_TRACE(c.peak);
        const double loud[] = {c.peak};
        const double none[] = {0.0};
        MeterState m = step_meter(empty_meter(2), loud, 0);
        EXPECT_EQ(m.clips, std::vector<bool>(2, c.clip)) << "one peak value serves both channels";
        m = step_meter(m, none, 100);
        EXPECT_EQ(m.clips[1], c.clip) << "stays on through quiet steps";
        EXPECT_EQ(cleared_clip(m).clips, std::vector<bool>(2, false));
    }
    // With an empty span there is no last peak to share, so both channels fall back to the -60
    // floor.
    const MeterState quiet = step_meter(empty_meter(2), {}, 0);
    EXPECT_EQ(quiet.levels, std::vector<double>(2, -60)) << "no peaks reads as silence";
}

TEST(PeaksAt, TakesTheLargestAbsoluteSampleOfTheWindowWithinTheBuffer) {
    const std::vector<float> a = {0.1f, -0.8f, 0.3f, 0.2f, -0.1f};
    // Only the last sample is non-zero, so this channel shows whether a window reaches the end of
    // the buffer.
    const std::vector<float> b = {0.0f, 0.0f, 0.0f, 0.0f, 0.9f};
    const std::span<const float> channels[] = {a, b};
    struct Case {
        double t, window;
        std::vector<double> peaks;
    };
    // With a rate of 1, t and window count samples, and the window runs from t - window up to but
    // not including t. For t 1 and window 5 the start of -4 is raised to 0, leaving sample 0
    // alone.
    const Case cases[] = {
        {2, 2, {0.8, 0.0}},     // samples 0 and 1
        {1, 5, {0.1, 0.0}},     // t before the window: from sample 0
        {100, 97, {0.2, 0.9}},  // past the end: samples 3 and 4, then the buffer ends
        {3, 0, {0.0, 0.0}},     // an empty range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto got = peaks_at(channels, c.t, c.window, 1);
        ASSERT_EQ(got.size(), 2u);
        // The samples are floats, and 0.8f is not exactly the double 0.8, hence the tolerance.
        EXPECT_NEAR(got[0], c.peaks[0], 1e-6);
        EXPECT_NEAR(got[1], c.peaks[1], 1e-6);
    }
}

TEST(Scopes, CountPixelsIntoVectorscopeCellsAndWaveformColumns) {
    struct Cell {
        std::uint8_t r, g, b;
        std::size_t u, v;
    };
    // Neutral colours sit at the centre, 64,64, whatever their brightness. Distance from it
    // follows saturation: full red is 14 and 63 cells away, and red at 191, three quarters of 255,
    // is 11 and 47 away in the same direction.
    for (const Cell c : {Cell{128, 128, 128, 64, 64}, Cell{0, 0, 0, 64, 64}, Cell{255, 0, 0, 50, 1},
                         Cell{0, 0, 255, 127, 70}, Cell{191, 0, 0, 53, 17}, Cell{0, 191, 0, 28, 107}}) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(vectorscope_cell(c.r, c.g, c.b), std::make_pair(c.u, c.v));
    }
    // Two columns over a 3 × 2 picture: x 0 and 1 (grey 128) fall in column 0, x 2 (white, then black) in column 1.
    const std::vector<std::uint8_t> px = {128, 128, 128, 255, 128, 128, 128, 255, 255, 255, 255, 255,
                                          128, 128, 128, 255, 128, 128, 128, 255, 0,   0,   0,   255};
    // The result is flat, 256 levels for each column, so a count is found at column * 256 + level.
    const auto wave = waveform(px, 3, 2, 2);
    ASSERT_EQ(wave.size(), 512u);
    EXPECT_EQ(wave[128], 4u);
    EXPECT_EQ(wave[256 + 128], 0u);
    EXPECT_EQ(wave[256 + 255], 1u);
    EXPECT_EQ(wave[256 + 0], 1u);
    const auto vs = vectorscope(px, 3, 2);
    EXPECT_EQ(vs[64 * 128 + 64], 6u) << "every neutral pixel lands in the centre";
    // Ten bytes hold two whole pixels but not a 12-byte row, and the count is 0 rather than 2, so
    // a partly present row adds nothing.
    EXPECT_EQ(waveform(std::span(px).first(10), 3, 2, 2)[128], 0u) << "reads no further than the data holds";
    // These agree with the Rec. 709 weights 0.2126, 0.7152 and 0.0722 times 255.
    EXPECT_EQ(luma_level(255, 0, 0), 54);
    EXPECT_EQ(luma_level(0, 255, 0), 182);
    EXPECT_EQ(luma_level(0, 0, 255), 18);
}

// At zoom 2 a 400 x 300 picture measures 800 x 600, so the pan may reach 400 and 300 either way.
// At zoom 1 the pan is forced to zero, not held to half the size.
TEST(ClampPan, HalfTheZoomedSizeEitherWayAndNoneUnzoomed) {
    EXPECT_EQ(clamp_pan(900, -900, 2, 400, 300), std::make_pair(400.0, -300.0));
    EXPECT_EQ(clamp_pan(-120, 50, 2, 400, 300), std::make_pair(-120.0, 50.0));
    EXPECT_EQ(clamp_pan(120, 50, 1, 400, 300), std::make_pair(0.0, 0.0));
}

TEST(ZoomStep, WalksTheLadderFromAnywhere) {
    struct Case {
        ZoomPan from;
        int direction;
        ZoomPan want;
    };
    // The pan scales with the zoom: from 2 to 1.5 the factor is 0.75, so 30, 60 becomes 22.5, 45.
    // Arriving at 1 drops it instead, and stepping past the top or bottom rung changes nothing.
    const Case cases[] = {
        {{1.2, 10, -20}, 1, {1.5, 12.5, -25}},  // scaled by 1.25
        {{1, 0, 0}, -1, {0.75, 0, 0}},         {{0.3, 0, 0}, -1, {0.25, 0, 0}}, {{0.25, 0, 0}, -1, {0.25, 0, 0}},
        {{8, 40, 40}, 1, {8, 40, 40}},         {{12, 0, 0}, -1, {8, 0, 0}},     {{2, 30, 60}, -1, {1.5, 22.5, 45}},
        {{1.5, 30, 60}, -1, {1, 0, 0}},        {{0.75, 0, 0}, 1, {1, 0, 0}},    {{1, 0, 0}, 1, {1.5, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.zoom << " by " << c.direction);
        EXPECT_EQ(zoom_step(c.from, c.direction), c.want);
    }
}

// The new pan is at - (at - pan) * ratio, measured from the picture's centre. With pan -100,
// pointer 100 and ratio 1.5 that gives 100 - 200 * 1.5 = -200. The ratio is that of the zoom
// really reached, so a pinch stopped at 8 leaves the pan alone.
TEST(ZoomAbout, HoldsTheLimitsAndKeepsThePointUnderThePointer) {
    struct Case {
        const char* what;
        ZoomPan from;
        double factor, at_x, at_y;
        ZoomPan want;
    };
    // A fitted picture of 400 x 300 points.
    const Case cases[] = {
        {"pinching out at the top stays at 8", {8, 10, 20}, 1.5, 0, 0, {8, 10, 20}},
        {"pinching in stops at a quarter, with no pan", {0.3, 0, 0}, 0.5, 50, 50, {0.25, 0, 0}},
        {"back to fit drops the pan", {2, 120, -40}, 0.5, 10, 10, {1, 0, 0}},
        {"about the centre from no pan keeps no pan", {1, 0, 0}, 2, 0, 0, {2, 0, 0}},
        {"off centre the point stays under the pointer", {1, 0, 0}, 2, 100, -50, {2, -100, 50}},
        {"an earlier pan is scaled about the pointer", {2, -100, 50}, 1.5, 100, -50, {3, -200, 100}},
        {"hundredths, rounded half up", {1, 0, 0}, 1.5, 33.333, 0, {1.5, -16.67, 0}},
        {"the pan is held to half the zoomed picture", {4, 1500, 0}, 2, 0, 0, {8, 1600, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zoom_about(c.from, c.factor, c.at_x, c.at_y, 400, 300), c.want);
    }
}

TEST(PlatformZones, CoverThePlatformsButtonsAndLeaveTheSafeArea) {
    using kavro_core::guides::GuideBox;
    using kavro_core::guides::GuideKind;
    using kavro_core::guides::platform_zones;
    struct Case {
        GuideKind kind;
        std::vector<GuideBox> zones;
        GuideBox safe;
    };
    // Boxes are percentages of the frame, in a fixed order, rounded to hundredths; TikTok's 65.63
    // + 34.38 therefore comes to 100.01. The fifth box of Reels and Margins lies inside the safe
    // box, which is not cut back for it.
    const Case cases[] = {
        {GuideKind::TikTok,
         {{0, 0, 100, 12.5}, {0, 65.63, 100, 34.38}, {0, 12.5, 11.11, 53.13}, {88.89, 12.5, 11.11, 53.13}},
         {11.11, 12.5, 77.78, 53.13}},
        {GuideKind::YouTubeShorts, {{0, 0, 100, 15}, {0, 65, 100, 35}, {82.22, 15, 17.78, 50}}, {0, 15, 82.22, 50}},
        {GuideKind::InstagramReels,
         {{0, 0, 100, 14.01},
          {0, 65, 100, 35},
          {0, 14.01, 6.02, 50.99},
          {93.98, 14.01, 6.02, 50.99},
          {78.98, 60, 15, 5}},
         {6.02, 14.01, 87.96, 50.99}},
        {GuideKind::Margins,
         {{0, 0, 100, 14.01},
          {0, 65, 100, 35},
          {0, 14.01, 6.02, 50.99},
          {93.98, 14.01, 6.02, 50.99},
          {78.98, 60, 15, 5}},
         {6.02, 14.01, 87.96, 50.99}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const auto got = platform_zones(c.kind);
        // The count must match before the loop, because a shorter result would be indexed past its
        // end.
        ASSERT_EQ(got.zones.size(), c.zones.size());
        for (std::size_t i = 0; i < c.zones.size(); ++i) {
            EXPECT_NEAR(got.zones[i].x, c.zones[i].x, 1e-9) << i;
            EXPECT_NEAR(got.zones[i].y, c.zones[i].y, 1e-9) << i;
            EXPECT_NEAR(got.zones[i].width, c.zones[i].width, 1e-9) << i;
            EXPECT_NEAR(got.zones[i].height, c.zones[i].height, 1e-9) << i;
        }
        EXPECT_NEAR(got.safe.x, c.safe.x, 1e-9);
        EXPECT_NEAR(got.safe.width, c.safe.width, 1e-9);
        EXPECT_NEAR(got.safe.height, c.safe.height, 1e-9);
    }
}

}  // namespace

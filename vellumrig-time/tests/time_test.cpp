/*
 * Checks rate detection, tick and frame conversion, and timecode arithmetic against hand-worked
 * values. A sweep then runs counts to fields and back, with and without drop-frame, and a last
 * table covers which fields is_timecode accepts.
 */
#include "vellumrig_time/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellumrig_time {
namespace {

TEST(FrameRateFromF64, CommonRatesSnapAndOthersReduce) {
    struct Case {
        double fps;
        FrameRate want;
    };
    // 23.98 and 25.004 lie within 0.005 of a common rate and snap to it. 29.9 is 0.07 away from
    // 29.97, so it is kept as 29900/1000 and reduced to 299/10.
    const Case cases[] = {
        {29.97, {30'000, 1001}}, {29.9, {299, 10}}, {23.98, {24'000, 1001}}, {12.5, {25, 2}},
        {59.94, {60'000, 1001}}, {0, {0, 1}},       {std::nan(""), {0, 1}},  {25.004, {25, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(FrameRate::from_f64(c.fps), c.want);
    }
}

TEST(FrameRateTicks, FramesAreWholeTicksAndInvalidRatesCountAs23976) {
    // The inner parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma between the braces.
    EXPECT_EQ((FrameRate{30'000, 1001}.tick_of(1)), 8'475'667'200);
    // The invalid rate yields the length of a 24000/1001 frame: 10,584,000 * 1001 ticks.
    EXPECT_EQ((FrameRate{0, 1}.tick_of(1)), 10'594'584'000);
    EXPECT_EQ((FrameRate{25, 2}.tick_of(1)), 20'321'280'000);
    EXPECT_EQ((FrameRate{30'000, 1001}.nominal()), 30);
    EXPECT_EQ((FrameRate{25, 1}.nominal()), 25);
    // A frame far past the 64-bit range saturates instead of wrapping.
    EXPECT_EQ((FrameRate{1, 1}.tick_of(std::numeric_limits<std::int64_t>::max() / 2)),
              std::numeric_limits<std::int64_t>::max());
}

TEST(Timecode, DropFrameAt2997) {
    const FrameRate ntsc{30'000, 1001};
    // The first minute holds 1800 frames, 0 to 1799, so frame 1800 opens minute one, whose labels
    // start at 02. Minute ten skips none: 18000 less nine times two is 17982.
    EXPECT_EQ(fields_to_frames(0, 1, 0, 2, ntsc, Drop::Yes), 1800);
    EXPECT_EQ(frames_to_fields(1800, ntsc, Drop::Yes), (TimecodeFields{0, 1, 0, 2, false}));
    EXPECT_EQ(fields_to_frames(0, 10, 0, 0, ntsc, Drop::Yes), 17'982);
    EXPECT_EQ(frames_to_fields(17'982, ntsc, Drop::Yes), (TimecodeFields{0, 10, 0, 0, false}));
    // 23.976 has no drop-frame form.
    const FrameRate film{24'000, 1001};
    EXPECT_EQ(fields_to_frames(0, 1, 0, 0, film, Drop::Yes), fields_to_frames(0, 1, 0, 0, film, Drop::No));
    // The fields hold the absolute value, one second at 25, and the sign lives in the flag alone.
    EXPECT_EQ(frames_to_fields(-25, FrameRate{25, 1}, Drop::No), (TimecodeFields{0, 0, 1, 0, true}));
}

TEST(Timecode, FieldsAndFramesAreInverse) {
    for (const FrameRate rate : {FrameRate{30'000, 1001}, FrameRate{60'000, 1001}, FrameRate{25, 1}}) {
        for (const Drop drop : {Drop::No, Drop::Yes}) {
            // At 29.97 the range spans eleven full ten-minute blocks. A step of 7 shares no factor
            // with the block length of 17982, so each block is sampled at different offsets.
            for (std::int64_t n = 0; n < 200'000; n += 7) {
                const auto f = frames_to_fields(n, rate, drop);
                // ASSERT ends the test at the first mismatch, which avoids thousands of follow-on
                // reports.
                ASSERT_EQ(fields_to_frames(f.hours, f.minutes, f.seconds, f.frames, rate, drop), n)
                    << rate.num << "/" << rate.den << " frame " << n;
            }
        }
    }
}

// A timecode is read whole or not at all: a field past its unit is never carried into the next.
TEST(Timecode, IsReadWholeOrNotAtAll) {
    const FrameRate ntsc{30'000, 1001};
    const FrameRate pal{25, 1};
    const struct Case {
        const char* what;
        TimecodeFields tc;
        FrameRate rate;
        bool read;
    } cases[] = {
        {"the last frame at 29.97", {0, 59, 59, 29, false}, ntsc, true},
        {"frame 30 at 29.97", {0, 0, 1, 30, false}, ntsc, false},
        {"frame 99 at 29.97", {0, 0, 1, 99, false}, ntsc, false},
        {"the last frame at 25", {1, 0, 0, 24, false}, pal, true},
        {"frame 25 at 25", {1, 0, 0, 25, false}, pal, false},
        {"hours past 99", {254, 0, 0, 0, false}, pal, true},
        {"minute 60", {0, 60, 0, 0, false}, pal, false},
        {"second 60", {0, 0, 60, 0, false}, pal, false},
        {"a negative hour", {-1, 0, 0, 0, false}, pal, false},
        {"a negative frame", {0, 0, 0, -1, false}, pal, false},
        {"a negative timecode", {0, 0, 1, 0, true}, pal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_timecode(c.tc, c.rate), c.read);
    }
}

}  // namespace
}  // namespace vellumrig_time

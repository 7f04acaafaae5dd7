#include "kavro_capture/clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace kc = kavro_capture::clock;

TEST(PauseClockTest, MapsHostTimesWithPausesCutOut) {
    kc::PauseClock c;
    c.start(100.0);
    c.pauses = {{110.0, 114.0}, {120.0, 121.0}};
    struct Case {
        double host;
        std::optional<double> timeline;
    };
    const Case cases[] = {
        {99.9, std::nullopt},                                                 // before the start
        {100.0, 0.0},          {109.5, 9.5},          {110.0, std::nullopt},  // the first instant of a pause
        {113.9, std::nullopt},                                                // inside it
        {114.0, 10.0},  // the resume follows the last time before the pause
        {119.0, 15.0},         {120.5, std::nullopt}, {121.0, 16.0},         {130.0, 25.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.host);
        const auto t = c.timeline_time(k.host);
        ASSERT_EQ(t.has_value(), k.timeline.has_value());
        if (t) {
            EXPECT_NEAR(*t, *k.timeline, 1e-9);
        }
    }
    c.paused = 125.0;  // an open pause drops everything from its beginning on
    EXPECT_TRUE(c.timeline_time(124.0).has_value());
    EXPECT_FALSE(c.timeline_time(125.0).has_value());
    EXPECT_FALSE(c.timeline_time(200.0).has_value());
    EXPECT_FALSE(kc::PauseClock{}.timeline_time(5.0).has_value());
}

TEST(SharedClockTest, PauseAndResumeLeaveThePausedSpanOut) {
    kc::SharedClock clock;
    EXPECT_EQ(clock.elapsed(50.0), 0.0);
    clock.pause(1.0);  // not started: nothing
    EXPECT_FALSE(clock.is_paused());

    clock.start(0.0);
    clock.resume(3.0);  // not paused: nothing
    EXPECT_TRUE(clock.snapshot().pauses.empty());
    clock.pause(10.0);
    EXPECT_TRUE(clock.is_paused());
    clock.pause(12.0);  // a second pause changes nothing
    EXPECT_EQ(clock.snapshot().paused, 10.0);
    EXPECT_NEAR(clock.elapsed(13.0), 10.0, 1e-9);  // stands still while paused
    clock.resume(14.0);
    EXPECT_FALSE(clock.is_paused());
    EXPECT_NEAR(clock.elapsed(14.5), 10.5, 1e-9);
    const auto t = clock.snapshot().timeline_time(14.001);
    ASSERT_TRUE(t.has_value());
    EXPECT_NEAR(*t, 10.001, 1e-9);

    clock.pause(20.0);
    clock.resume(19.0);  // a resume before the pause's beginning closes an empty pause
    EXPECT_EQ(clock.snapshot().pauses.back(), std::make_pair(20.0, 20.0));
    EXPECT_NEAR(clock.elapsed(21.0), 17.0, 1e-9);

    clock.start(30.0);  // a fresh start forgets the pauses
    EXPECT_TRUE(clock.snapshot().pauses.empty());
    EXPECT_EQ(clock.elapsed(29.0), 0.0);  // never negative
}

TEST(SharedClockTest, HostTimeIsMonotonic) {
    const double a = kc::host_now();
    const double b = kc::host_now();
    EXPECT_GT(a, 0.0);
    EXPECT_GE(b, a);
}

/*
 * Pins the exact text that the number and time formatters produce. Each test runs a table of
 * inputs through one formatter and compares whole strings, so rounding, carries, padding and the
 * reading of negative, NaN and infinite values are all fixed. The formatters differ on purpose in
 * how they round: lengths go to the nearest second, while frame timecodes name the frame already
 * begun.
 */
#include "kavro_core/format.h"
#include "kavro_core/spoken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kavro_core;

TEST(ToFixed, RoundsLikeScriptToFixed) {
    struct Case {
        unsigned d;
        double x;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ties go away from zero, but are judged on the exact binary value: 0.25 is a true tie and
    // gives 0.3, while 0.35 is stored slightly below its tie and gives 0.3 too. A negative number
    // that rounds to zero keeps its sign, yet negative zero itself has none.
    const Case cases[] = {
        {2, 1.005, "1.00"},  // exact value lies below the tie
        {2, -0.0, "0.00"},
        {2, -0.001, "-0.00"},
        {2, 1e21, "1000000000000000000000.00"},
        {1, 0.25, "0.3"},
        {1, 0.35, "0.3"},
        {1, -0.05, "-0.1"},
        {0, 2.5, "3"},
        {0, -2.5, "-3"},
        {0, 0.5, "1"},
        {0, 1.5, "2"},
        {0, 0.49999999999999994, "0"},
        {3, 0.0625, "0.063"},
        {2, 99.995, "100.00"},  // just above the tie; the carry reaches a new digit
        {2, 9.995, "9.99"},
        {2, 0.125, "0.13"},
        {1, 2027392224816158.25, "2027392224816158.3"},  // adding 0.05 is lost in rounding; the tie still goes up
        {1, 12.0, "12.0"},
        {2, 123.456, "123.46"},
        {4, 5e-324, "0.0000"},
        {20, 0.1, "0.10000000000000000555"},
        {0, 1.7976931348623157e308,
         "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045"
         "89535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423"
         "04583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368"},
        {2, nan, "NaN"},
        {2, inf, "Infinity"},
        {2, -inf, "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " decimals of " << c.x);
        EXPECT_EQ(format::to_fixed(c.d, c.x), c.text);
    }
    // The requested 70000 decimals are cut to 65505, which with the two leading characters makes
    // 65507.
    EXPECT_EQ(format::to_fixed(70000, 1.0).size(), 65507u);  // "1." and the largest decimal count
}

TEST(FormatTimecode, MinutesSecondsHundredths) {
    struct Case {
        double s;
        const char* text;
    };
    // Rounding has to come before the split into fields, or 59.999 would read 0:60.00. The hour
    // field appears only once the rounded time reaches 3600 s, so 3599.994 still has none.
    const Case cases[] = {
        {0, "0:00.00"},           {59.999, "1:00.00"},       {65.4321, "1:05.43"},
        {3599.994, "59:59.99"},   {3599.996, "1:00:00.00"},  {3723.456, "1:02:03.46"},
        {-3, "0:00.00"},          {std::nan(""), "0:00.00"}, {std::numeric_limits<double>::infinity(), "0:00.00"},
        {360000, "100:00:00.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(format::format_timecode(c.s), c.text);
    }
}

// One reading of a length wherever one is shown: the same video reads the same on every screen. Before, a 14.94 s
// video read "0:15" on the assistant's cards and "0:14" in History, on Home and in the export's player.
TEST(LengthText, ToTheNearestSecondWithHoursFromOneHourOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The hour is decided after rounding as well: 3599.5 becomes 3600 s and reads 1:00:00, while
    // 3599.4 stays at 59:59.
    const std::pair<double, const char*> cases[] = {
        {14.94, "0:15"},
        {14.49, "0:14"},
        {59.5, "1:00"},
        {59.4, "0:59"},
        {65, "1:05"},
        {0, "0:00"},
        {-3, "0:00"},
        {nan, "0:00"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {3725.9, "1:02:06"},
        {36000, "10:00:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(kavro_core::format::length_text(seconds), text);
    }
}

TEST(FrameTimecode, FramesAtAWholeRate) {
    struct Case {
        unsigned fps;
        const char* sep;
        double s;
        const char* text;
    };
    // A rate of 0 counts as 1 frame a second, so 1.5 s is frame 1 and reads one second, frame 0.
    // Hours are padded to two digits but may grow to three.
    const Case cases[] = {
        {30, ":", 1.5, "00:00:01:15"},
        {30, ":", 360000, "100:00:00:00"},
        {0, ":", 1.5, "00:00:01:00"},
        {1, ":", 1.5, "00:00:01:00"},
        {30, ":", -2, "00:00:00:00"},
        {30, ":", std::nan(""), "00:00:00:00"},
        {24, "-", 3661 + 23.0 / 24.0, "01-01-01-23"},
        {25, "", 0.04, "00000001"},
        {30, ":", 0.1 * 3, "00:00:00:09"},  // 0.30000000000000004 × 30 lands just past 9
        {30, ":", 1.0 / 30.0 * 29, "00:00:00:29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.s << " s");
        EXPECT_EQ(format::frame_timecode(c.fps, c.sep, c.s), c.text);
    }
}

TEST(DropFrameTimecode, SkipsFrameNumbersEachMinuteButTheTenth) {
    const double rate30 = 30000.0 / 1001.0;
    struct Case {
        double s;
        double fps;
        const char* text;
    };
    // Frame 1800 is labelled ;02 because ;00 and ;01 are skipped at minute one. Over ten minutes
    // nine minutes skip two numbers each, so frame 17982 gets the label of 18000, 00:10:00;00.
    const Case cases[] = {
        {60.0, 29.97, "00:00:59;28"},          {1800 / rate30, 29.97, "00:01:00;02"},
        {1799 / rate30, 29.97, "00:00:59;29"}, {600, 29.97, "00:10:00;00"},
        {3600, 29.97, "01:00:00;00"},          {-5, 29.97, "00:00:00;00"},
        {std::nan(""), 29.97, "00:00:00;00"},  {60.0, 59.94, "00:00:59;56"},
        {3600, 59.94, "01:00:00;00"},          {60.0, 30, "00:00:59;28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.s << " s");
        EXPECT_EQ(format::drop_frame_timecode(c.s, c.fps), c.text);
    }
}

// A number in a sentence is never a negative zero, whatever precision the sentence asks for.
TEST(Spoken, NoNumberIsSaidAsANegativeZero) {
    // The sign can only be judged after rounding: -0.004 is zero at two decimals but keeps its
    // minus when written in full. Clearing the sign of the number beforehand could not satisfy
    // both columns.
    const struct {
        double x;
        const char* said_2f;
        const char* said_plain;
    } cases[] = {
        {-0.0, "0.00", "0"}, {-0.004, "0.00", "-0.004"},     {-1.5, "-1.50", "-1.5"},
        {0.0, "0.00", "0"},  {2.345678, "2.35", "2.345678"}, {-1e-7, "0.00", "-1e-07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(fmt::format("{:.2f}", kavro_core::format::spoken(c.x)), c.said_2f);
        EXPECT_EQ(fmt::format("{}", kavro_core::format::spoken(c.x)), c.said_plain);
    }
    EXPECT_EQ(fmt::format("turned {:.0f}\u00b0", kavro_core::format::spoken(-0.4)), "turned 0\u00b0");
}

// The clock text of the answers about a video, and the stretches left between kept ones.
#include <gtest/gtest.h>

#include <limits>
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

}  // namespace

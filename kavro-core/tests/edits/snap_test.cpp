/*
 * Checks snap_time, which moves a time to the nearest target within eight screen pixels and
 * reports which target it took. A table covers the reach, ties and the playhead, and a second test
 * covers snapping switched off. The result pairs the time with an optional target, which is empty
 * when the time stays as it was.
 */
#include "kavro_core/edits/snap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kavro_core::edits::snap;

namespace {

constexpr std::uint8_t EDGE = 4;
constexpr std::uint8_t MARKER = 5;

}  // namespace

// The reach in seconds is 8 divided by the zoom: at 100 px/s it is 0.08 s, so from 10 the target
// 10.08 is taken and 10.0801 is not.
TEST(SnapTime, TakesTheNearestTargetWithinEightPixels) {
    struct Case {
        const char* name;
        std::vector<SnapTarget> targets;
        // Decides only whether the playhead time passed to the call counts as a target; a target
        // of kind PLAYHEAD in the list takes part either way.
        Playhead playhead;
        double t;
        // Pixels per second; zero or less puts no limit on the reach.
        double zoom;
        Snapped expected;
    };
    const std::vector<SnapTarget> none;
    const Case cases[] = {
        {"reach at 100 px/s is 0.08 s", {{10.08, EDGE}}, Playhead::Ignored, 10, 100, {10.08, SnapTarget{10.08, EDGE}}},
        {"just out of reach", {{10.0801, EDGE}}, Playhead::Ignored, 10, 100, {10, std::nullopt}},
        {"zero zoom reaches everything", {{900, EDGE}}, Playhead::Ignored, 10, 0, {900, SnapTarget{900, EDGE}}},
        {"negative zoom too", {{-50, EDGE}}, Playhead::Ignored, 10, -3, {-50, SnapTarget{-50, EDGE}}},
        {"nearer target wins",
         {{10.05, EDGE}, {9.98, MARKER}},
         Playhead::Ignored,
         10,
         100,
         {9.98, SnapTarget{9.98, MARKER}}},
        {"earlier of equals wins",
         {{10.05, MARKER}, {9.95, EDGE}},
         Playhead::Ignored,
         10,
         100,
         {10.05, SnapTarget{10.05, MARKER}}},
        {"marker beats playhead at same distance",
         {{10.05, MARKER}},
         Playhead::Included,
         10,
         100,
         {10.05, SnapTarget{10.05, MARKER}}},
        {"marker beats an earlier playhead-kind target",
         {{9.95, PLAYHEAD}, {10.05, MARKER}},
         Playhead::Ignored,
         10,
         100,
         {10.05, SnapTarget{10.05, MARKER}}},
        {"nearer playhead wins", {{10.06, MARKER}}, Playhead::Included, 10, 100, {9.95, SnapTarget{9.95, PLAYHEAD}}},
        {"playhead left out", {}, Playhead::Ignored, 10, 100, {10, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The playhead sits at 9.95 in every case.
        EXPECT_EQ(snap_time(c.targets, c.playhead, Snapping::On, c.t, c.zoom, 9.95), c.expected);
    }
}

// The time lies within reach of both targets and exactly on the playhead, so only the switch can
// explain the empty target.
TEST(SnapTime, SnappingOffLeavesTheTime) {
    const std::vector<SnapTarget> targets = {{10, EDGE}, {10.01, MARKER}};
    EXPECT_EQ(snap_time(targets, Playhead::Included, Snapping::Off, 10.005, 100, 10.005),
              (Snapped{10.005, std::nullopt}));
}

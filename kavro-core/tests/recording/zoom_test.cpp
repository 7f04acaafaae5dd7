/*
 * Checks zooms from their JSON form to the view they give: reading and writing, easing curves,
 * shots planned from click scripts, the count of clicks left without a zoom, and the state at a
 * given time. Wanted values are mostly worked out by hand in tables; for random looks they come
 * from reference_view, which applies the rules to the whole list and must match state_at exactly.
 * Scripted pointer positions run from 0 to 1000 across the frame, while zoom centres are fractions
 * from 0 to 1. Each test builds its own data, so no order between tests is needed.
 */
#include "kavro_core/recording/zoom.h"

#include "recording/track_script.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace zoom_test {

using namespace kavro_core::recording::zoom;
using kavro_core::recording::track::PointerTrack;
using kavro_test::Move;

// Takes just the JSON array and wraps it in the object that zooms_of reads. Within this namespace
// it hides the library's read_zooms brought in by the using directive, so a test that wants that
// one must write its full name.
std::vector<Zoom> read_zooms(const std::string& list) {
    return zooms_of(boost::json::parse(R"({"zooms":)" + list + "}"));
}

TEST(ZoomRead, SkipsWhatCannotBeAZoomAndClampsTheRest) {
    const auto z = read_zooms(R"([
        {"start": -1, "end": 0.04},
        7,
        {"start": 2, "end": 2.06, "scale": 10, "x": -3, "y": 2, "ease": "bounce", "ramp": 0.1, "tilt": "up"},
        {"id": "mine", "start": 1, "end": 3, "scale": 1, "follow": true, "auto": true, "ease": "snappy",
         "ramp": 9, "tilt": "left"},
        {"start": "1", "end": 3},
        {"start": 1}
    ])");
    ASSERT_EQ(z.size(), 2u);
    // Entries 0 and 1 are dropped, yet the id is z2: a missing id is made from the place in the
    // list, counted from 0 with dropped entries included. Scale 10 comes down to 5, x -3 and y 2
    // go to the edges 0 and 1, ramp 0.1 rises to 0.2, an unknown ease becomes spring and an
    // unknown tilt stays unset.
    Zoom first{"z2", 2, 2.06, 5, 0, 1, false, false, "spring", 0.2, std::nullopt};
    EXPECT_EQ(z[0], first);
    // Scale has a lower limit of 1.1 and ramp an upper limit of 2.5; without x and y the centre is
    // the middle of the frame. The two entries after this one give nothing: a start written as
    // text is not converted, and a zoom needs an end.
    Zoom second{"mine", 1, 3, 1.1, 0.5, 0.5, true, true, "snappy", 2.5, "left"};
    EXPECT_EQ(z[1], second);
    // A missing "zooms" key, or a root that is not an object, reads as an empty list.
    EXPECT_TRUE(zooms_of(boost::json::parse(R"({"zoom":[]})")).empty());
    EXPECT_TRUE(zooms_of(boost::json::parse(R"([])")).empty());
}

TEST(ZoomWrite, RoundsAndLeavesOutDefaultsAndReadsBack) {
    // Times and positions keep three decimals, scale and ramp two: 1.23456 is written as 1.235 and
    // 1.876 as 1.88.
    Zoom z{"a", 1.23456, 4.0006, 1.876, 0.12345, 1, false, false, "spring", std::nullopt, std::nullopt};
    EXPECT_EQ(kavro_core::json::to_text(zoom_json(z)),
              R"({"id":"a","start":1.235,"end":4.001,"scale":1.88,"x":0.123,"y":1})");
    Zoom full{"b", 2, 3, 2, 0.5, 0.5, true, true, "linear", 0.755, "right"};
    const auto o = zoom_json(full);
    EXPECT_EQ(kavro_core::json::to_text(o),
              R"({"id":"b","start":2,"end":3,"scale":2,"x":0.5,"y":0.5,"follow":true,"auto":true,"ease":"linear",)"
              R"("ramp":0.76,"tilt":"right"})");
    // Writing turned the ramp 0.755 into 0.76, so the zoom read back can match only after the same
    // rounding here. The other values of this zoom are not changed by writing.
    full.ramp = 0.76;
    EXPECT_EQ(read_zooms("[" + kavro_core::json::to_text(o) + "]"), std::vector<Zoom>{full});
}

TEST(ZoomEase, CurvesReachTheirEnds) {
    struct Case {
        const char* ease;
        double p, want;
    };
    // Progress outside 0 to 1 is held at the nearer end: spring at 2 gives 1 and linear at -1
    // gives 0. An unknown ease follows spring.
    const Case cases[] = {
        {"spring", 0, 0},
        {"spring", 1, 1},
        {"spring", 0.5, 0.870},
        {"spring", 2, 1},
        {"bogus", 0.5, 0.870},
        {"linear", 0.3, 0.3},
        {"linear", -1, 0},
        {"smooth", 0.5, 0.5},
        {"smooth", 0, 0},
        {"smooth", 1, 1},
        {"snappy", 0, 0},
        {"snappy", 1, 1},
        {"snappy", 0.5, cubic_bezier(0.16, 1, 0.3, 1, 0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ease) + " " + std::to_string(c.p));
        Zoom z;
        z.ease = c.ease;
        // The wanted values have three decimals, so the tolerance is half a unit of the last one.
        EXPECT_NEAR(z.eased(c.p), c.want, 5e-4);
    }
    // The CSS "ease" curve at its x = 0.5 is about 0.8024; a straight curve is the identity.
    EXPECT_NEAR(cubic_bezier(0.25, 0.1, 0.25, 1, 0.5), 0.8024, 1e-3);
    for (double t : {0.0, 0.2, 0.7, 1.0}) EXPECT_NEAR(cubic_bezier(0.3, 0.3, 0.7, 0.7, t), t, 1e-6);
}

// The shots planned for a 20 s recording (unless said otherwise) from a script of clicks, worked out by hand:
// a single press gets scale 1.8 (ramp 0.923 s), starts 0.5 s before it and ends 1.5 s after the group's last
// press; the ease-in never starts in the first 2.5 s and the ease-out ends 1 s before the end.
TEST(PlanZooms, BlocksFromAClickScriptMatchTheWorkedTable) {
    // The id holds the shot's number and its start in milliseconds, so a first shot at 4.5 s is
    // auto-1-4500. Dropped shots take no number: in "fewer presses first" the surviving second
    // shot is auto-1-6000.
    struct Want {
        std::string id;
        double start, end, scale, x, y;
    };
    // How widely a group is spread chooses its scale: presses at one point give 1.8, a width of
    // 400 gives 1.5 and a width of 500 gives 1.25.
    struct Case {
        const char* what;
        std::vector<Move> clicks;
        double duration;
        std::vector<Zoom> kept;
        std::vector<Want> want;
    };
    // In its case the kept zoom runs from 6 to 8 s, so the shot from 4.5 to 6.5 for the press at 5
    // s overlaps it and is dropped. The planner returns only new shots, not the kept ones.
    const auto kept_zoom = [](double s, double e) {
        Zoom z;
        z.id = "k";
        z.start = s;
        z.end = e;
        z.scale = 2;
        return z;
    };
    // Squeezed by the end: in 10 s the ease-out must be over at 9, so the shot ends at 9 - 0.923 =
    // 8.077, and the start moves back from 7 to 6.277 to keep a length of 1.8 s. Two groups
    // merged: shots 4.5 to 6.5 and 8.5 to 10.5 would leave 7.577 - 7.423 = 0.154 s between their
    // ramps, under the 1.5 s needed, and with one centre they can become a single shot. With
    // centres far apart, the shot with fewer presses goes instead, or the later one on a tie.
    const Case cases[] = {
        {"one press", {{5, 300, 400}}, 20, {}, {{"auto-1-4500", 4.5, 6.5, 1.8, 0.3, 0.4}}},
        {"too early for a window", {{1, 500, 500}}, 20, {}, {}},
        {"in the last second", {{19.5, 500, 500}}, 20, {}, {}},
        {"after the end", {{5, 500, 500}}, 4, {}, {}},
        {"no duration", {{5, 500, 500}}, 0, {}, {}},
        {"squeezed by the end", {{7.5, 500, 500}}, 10, {}, {{"auto-1-6277", 6.277, 8.077, 1.8, 0.5, 0.5}}},
        {"two groups merged", {{5, 500, 500}, {9, 500, 500}}, 20, {}, {{"auto-1-4500", 4.5, 10.5, 1.8, 0.5, 0.5}}},
        {"one group of three",
         {{5, 500, 500}, {7, 500, 500}, {9, 500, 500}},
         20,
         {},
         {{"auto-1-4500", 4.5, 10.5, 1.8, 0.5, 0.5}}},
        {"far corners, later dropped",
         {{5, 100, 100}, {7, 900, 900}},
         20,
         {},
         {{"auto-1-4500", 4.5, 6.5, 1.8, 0.1, 0.1}}},
        {"fewer presses dropped",
         {{5, 100, 100}, {6, 100, 100}, {7.5, 900, 900}},
         20,
         {},
         {{"auto-1-4500", 4.5, 7.5, 1.8, 0.1, 0.1}}},
        {"fewer presses first",
         {{5, 100, 100}, {6.5, 900, 900}, {7.5, 900, 900}},
         20,
         {},
         {{"auto-1-6000", 6.0, 9.0, 1.8, 0.9, 0.9}}},
        {"apart",
         {{5, 200, 200}, {12, 800, 800}},
         20,
         {},
         {{"auto-1-4500", 4.5, 6.5, 1.8, 0.2, 0.2}, {"auto-2-11500", 11.5, 13.5, 1.8, 0.8, 0.8}}},
        {"wide group at 1.5", {{5, 200, 500}, {6, 600, 500}}, 20, {}, {{"auto-1-4500", 4.5, 7.5, 1.5, 0.4, 0.5}}},
        {"wider group at 1.25", {{5, 100, 200}, {5.5, 600, 200}}, 20, {}, {{"auto-1-4500", 4.5, 7.0, 1.25, 0.35, 0.2}}},
        {"kept zoom wins",
         {{5, 500, 500}, {14, 200, 200}},
         20,
         {kept_zoom(6, 8)},
         {{"auto-1-13500", 13.5, 15.5, 1.8, 0.2, 0.2}}},
        {"clicks off the frame", {{5, -400, 1400}}, 20, {}, {{"auto-1-4500", 4.5, 6.5, 1.8, 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The track is built with 20 in every case, so in the shorter cases it is the duration
        // passed here that makes the planner stop earlier.
        const auto zooms = plan_zooms(kavro_test::clicks_at(c.clicks, 20), c.kept, c.duration);
        ASSERT_EQ(zooms.size(), c.want.size());
        for (std::size_t i = 0; i < zooms.size(); ++i) {
            const auto& z = zooms[i];
            const auto& w = c.want[i];
            EXPECT_EQ(z.id, w.id);
            EXPECT_DOUBLE_EQ(z.start, w.start);
            EXPECT_DOUBLE_EQ(z.end, w.end);
            EXPECT_DOUBLE_EQ(z.scale, w.scale);
            EXPECT_DOUBLE_EQ(z.x, w.x);
            EXPECT_DOUBLE_EQ(z.y, w.y);
            EXPECT_TRUE(z.automatic);
            EXPECT_FALSE(z.follow);
            EXPECT_EQ(z.ease, "spring");
            // Both are optionals, so this asks that neither was set at all; even a ramp of 0 would
            // fail.
            EXPECT_FALSE(z.ramp || z.tilt);
        }
    }
    EXPECT_TRUE(plan_zooms(PointerTrack{}, {}, 20).empty());
}

// Click patterns a person makes while recording, with the zooms the planner gives and how many clicks are left
// with no zoom (what the Screen page tells). Each recording lasts as long as its pointer track.
TEST(PlanZooms, ClickPatternsGiveTheirZoomsAndCountTheClicksLeftOut) {
    struct Want {
        std::string id;
        double start, end, x;
    };
    struct Case {
        const char* what;
        std::vector<Move> clicks;
        double duration;
        std::vector<Want> want;
        std::size_t unzoomed;
    };
    // Eight clicks 2 s apart from 1.4 s: four in the left third, then four in the right third.
    const auto two_areas = [](int left) {
        std::vector<Move> clicks;
        // left is the number of clicks in the left area. With 3, click 3 already lands at 750 +
        // 150 = 900, which gives the right area five clicks.
        for (int i = 0; i < 8; ++i) clicks.push_back({1.4 + 2 * i, (i < left ? 100.0 : 750.0) + 50.0 * (i % 4), 500});
        return clicks;
    };
    // A shot's centre is the middle of its group's extent, not the average: the five right-hand
    // clicks at 900, 750, 800, 850 and 900 average 840, but x is 0.825. Clicks at 0.5 and 2 s get
    // nothing because the window from 2.5 + 0.923 = 3.423 to 2 + 1.5 = 3.5 s is too short. With
    // four clicks in each area, five are left out: the one at 1.4 s, before the ease-in, and the
    // four on the right.
    const Case cases[] = {
        {"spread over the recording",
         {{4, 500, 500}, {10, 500, 500}, {16, 500, 500}},
         20,
         {{"auto-1-3500", 3.5, 5.5, 0.5}, {"auto-2-9500", 9.5, 11.5, 0.5}, {"auto-3-15500", 15.5, 17.5, 0.5}},
         0},
        {"bunched in one place",
         {{5, 400, 400}, {5.4, 450, 420}, {5.8, 500, 450}, {6.2, 420, 500}, {6.6, 480, 400}},
         20,
         {{"auto-1-4500", 4.5, 8.1, 0.45}},
         0},
        {"all in the first seconds", {{0.5, 500, 500}, {2, 500, 500}}, 20, {}, 2},
        // The ease-in never starts before 2.5 s, so the first click is before the zoom.
        {"early, then one more", {{1.4, 500, 500}, {4, 500, 500}}, 20, {{"auto-1-3423", 3.423, 5.5, 0.5}}, 1},
        // The ease-out ends 1 s before the end, and clicks in the last second are not used.
        {"late", {{17, 500, 500}, {19.2, 500, 500}}, 20, {{"auto-1-16277", 16.277, 18.077, 0.5}}, 1},
        // The two areas do not fit one zoom and their shots crowd each other: on a tie the later one goes.
        {"two areas, four clicks each", two_areas(4), 18, {{"auto-1-3423", 3.423, 8.9, 0.175}}, 5},
        // With more clicks on the right, the left area's shot goes instead.
        {"two areas, more on the right", two_areas(3), 18, {{"auto-1-6900", 6.9, 16.077, 0.825}}, 3},
        {"two areas far apart in time",
         {{4, 200, 300}, {5, 250, 300}, {12, 800, 700}, {13, 750, 700}},
         20,
         {{"auto-1-3500", 3.5, 6.5, 0.225}, {"auto-2-11500", 11.5, 14.5, 0.775}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto track = kavro_test::clicks_at(c.clicks, c.duration);
        const auto zooms = plan_zooms(track, {}, c.duration);
        ASSERT_EQ(zooms.size(), c.want.size());
        for (std::size_t i = 0; i < zooms.size(); ++i) {
            EXPECT_EQ(zooms[i].id, c.want[i].id);
            EXPECT_DOUBLE_EQ(zooms[i].start, c.want[i].start);
            EXPECT_DOUBLE_EQ(zooms[i].end, c.want[i].end);
            EXPECT_DOUBLE_EQ(zooms[i].scale, 1.8);
            EXPECT_DOUBLE_EQ(zooms[i].x, c.want[i].x);
        }
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(clicks_zoomed(track, zooms), (ClicksZoomed{c.clicks.size(), c.unzoomed}));
    }
}

TEST(ClicksZoomed, AClickCountsAsZoomedFromTheEaseInToTheEnd) {
    // The clicks lie in a corner that the zoomed view does not show, and still count, since time
    // alone decides. Those at 4.1 and 7 sit exactly on the two borders and are both zoomed; those
    // at 1 and 7.5 are the two left out.
    const auto track = kavro_test::clicks_at({{1, 0, 0}, {4.1, 0, 0}, {5, 0, 0}, {7, 0, 0}, {7.5, 0, 0}}, 20);
    Zoom z{"z", 5, 7, 2, 0.5, 0.5, false, false, "spring", 0.9, std::nullopt};
    // Eases in from 4.1 s and is fully in until 7 s; the ease-out after it shows the picture going back.
    EXPECT_EQ(clicks_zoomed(track, {z}), (ClicksZoomed{5, 2}));
    EXPECT_EQ(clicks_zoomed(track, {}), (ClicksZoomed{5, 5}));
    EXPECT_EQ(clicks_zoomed(PointerTrack{}, {z}), (ClicksZoomed{0, 0}));
}

TEST(PlanZooms, ManyPressesEndWithZoomsThatNeverCrowdEachOther) {
    std::vector<Move> clicks;
    // Neighbouring presses lie 373 or 427 units apart across the frame and come every 0.7 s, so
    // shots compete for room along nearly the whole recording.
    for (int i = 0; i < 400; ++i) clicks.push_back({3 + i * 0.7, 100.0 + (i * 373) % 800, 100.0 + (i * 611) % 800});
    const auto track = kavro_test::clicks_at(clicks, 300);
    const auto zooms = plan_zooms(track, {}, 300);
    ASSERT_FALSE(zooms.empty());
    for (std::size_t i = 0; i + 1 < zooms.size(); ++i) {
        SCOPED_TRACE(i);
        // At least 1.5 s must pass between the end of one ease-out and the start of the next
        // ease-in, and a shot lasts at least 1.8 s. The 1e-3 leaves room for starts and ends
        // rounded to a millisecond.
        EXPECT_GE(zooms[i + 1].start - ramp_of(zooms[i + 1]) - (zooms[i].end + ramp_of(zooms[i])), 1.5 - 1e-3);
        EXPECT_GE(zooms[i].end - zooms[i].start, 1.8 - 1e-3);
    }
}

TEST(StateAt, EasesInHoldsAndEasesOut) {
    Zoom z{"z", 5, 7, 1.8, 0.2, 0.8, false, false, "linear", 1.0, "right"};
    // Halfway through a linear ramp the scale is 1.8 to the power 0.5, about 1.342, not the
    // midpoint 1.4. The centre is still drawn toward the middle by 0.5 / 1.342 = 0.373 of its
    // distance, so x is 0.2 + 0.3 × 0.373 = 0.312.
    const double s_half = std::sqrt(1.8);
    struct Case {
        double t;
        ZoomState want;
    };
    // A ramp of 1 s puts the ease-in at 4 to 5 and the ease-out at 7 to 8. At their outer ends the
    // amount is 0 and the answer is the default state, the same as with no zoom.
    const Case cases[] = {
        {3.9, {}},
        {4.0, {}},
        {4.5, {0.2 - (0.2 - 0.5) * 0.5 / s_half, 0.8 - (0.8 - 0.5) * 0.5 / s_half, s_half, 0.5, {-6, 9, 1}}},
        {5.0, {0.2, 0.8, 1.8, 1, {-12, 18, 2}}},
        {6.0, {0.2, 0.8, 1.8, 1, {-12, 18, 2}}},
        {7.5, {0.2 - (0.2 - 0.5) * 0.5 / s_half, 0.8 - (0.8 - 0.5) * 0.5 / s_half, s_half, 0.5, {-6, 9, 1}}},
        {8.0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto s = state_at({z}, nullptr, c.t);
        EXPECT_NEAR(s.x, c.want.x, 1e-12);
        EXPECT_NEAR(s.y, c.want.y, 1e-12);
        EXPECT_NEAR(s.scale, c.want.scale, 1e-12);
        EXPECT_NEAR(s.amount, c.want.amount, 1e-12);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.tilt[k], c.want.tilt[k], 1e-12);
    }
    EXPECT_EQ(state_at(std::vector<Zoom>{}, nullptr, 5), ZoomState{});
    EXPECT_EQ(state_at(Zooms{}, nullptr, 5), ZoomState{});
}

TEST(StateAt, NeighboursChainWithoutZoomingOut) {
    // B starts 1 s after A ends, within the 1.5 s that chain two zooms, so the view travels from A
    // to B while the amount stays at 1.
    Zoom a{"a", 2, 4, 2, 0.2, 0.2, false, false, "spring", std::nullopt, std::nullopt};
    Zoom b{"b", 5, 7, 1.5, 0.8, 0.6, false, false, "spring", std::nullopt, std::nullopt};
    const std::vector<Zoom> zooms{b, a};  // order in the list does not matter
    // The passage takes 1 s from the end of A, so 4.5 is its halfway point. The centre moves in
    // proportion to f, while the scale moves by ratio.
    const double f = cubic_bezier(0.1, 0, 0.2, 1, 0.5);
    const auto mid = state_at(zooms, nullptr, 4.5);
    EXPECT_NEAR(mid.x, 0.2 + 0.6 * f, 1e-12);
    EXPECT_NEAR(mid.y, 0.2 + 0.4 * f, 1e-12);
    EXPECT_NEAR(mid.scale, 2 * std::pow(1.5 / 2, f), 1e-12);
    EXPECT_EQ(mid.amount, 1);
    EXPECT_EQ(state_at(zooms, nullptr, 4), (ZoomState{0.2, 0.2, 2, 1, {0, 0, 0}}));
    EXPECT_EQ(state_at(zooms, nullptr, 5.5), (ZoomState{0.8, 0.6, 1.5, 1, {0, 0, 0}}));
    EXPECT_EQ(state_at(zooms, nullptr, 6.9), (ZoomState{0.8, 0.6, 1.5, 1, {0, 0, 0}}));
    // After B it eases out as usual.
    const auto out = state_at(zooms, nullptr, 7 + ramp_of(b) / 2);
    EXPECT_GT(out.amount, 0);
    EXPECT_LT(out.amount, 1);
}

TEST(StateAt, OverlapsAndZeroLengthsStillAnswer) {
    Zoom wide{"w", 2, 10, 1.5, 0.3, 0.3, false, false, "spring", std::nullopt, std::nullopt};
    // With neither length nor ramp, and another zoom at the same instant, a progress worked out by
    // dividing by either could be infinite or not a number. The answer must stay finite, also at
    // times far from all the zooms.
    Zoom inner{"i", 5, 5, 3, 0.7, 0.7, false, false, "spring", 0.0, std::nullopt};
    Zoom same{"s", 5, 5, 3, 0.1, 0.1, false, false, "spring", std::nullopt, std::nullopt};
    for (double t : {0.0, 4.9, 5.0, 5.1, 6.0, 12.0, 1e9, -1e9}) {
        SCOPED_TRACE(t);
        const auto s = state_at({wide, inner, same}, nullptr, t);
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.scale));
        EXPECT_GE(s.amount, 0);
        EXPECT_LE(s.amount, 1);
    }
    // A zoom starting inside another one chains to it: it waits for the first one's passage.
    EXPECT_EQ(
        state_at({wide, Zoom{"l", 3, 9, 2, 0.9, 0.9, false, false, "spring", std::nullopt, std::nullopt}}, nullptr, 6)
            .x,
        0.3);
}

TEST(StateAt, AFollowingZoomIsCentredOnThePointerView) {
    std::vector<Move> moves;
    for (int i = 0; i <= 600; ++i) moves.push_back({i / 60.0, 100.0 + i, 500});
    const auto track = kavro_test::track_of(moves);
    Zoom z{"f", 4, 8, 2, 0.5, 0.5, true, false, "spring", 1.0, std::nullopt};
    // The arguments are the start of the ease-in (4 - 1), the time asked, the end of the ease-out
    // (8 + 1) and the scale. The view depends on the whole span, so the same values are needed
    // here to get the same centre.
    const auto view = *track.follow_in_view(3, 6, 9, 2);
    EXPECT_EQ(state_at({z}, &track, 6), (ZoomState{view.x, view.y, 2, 1, {0, 0, 0}}));
    // Without a track, or with an empty one, a following zoom falls back to its own x and y.
    EXPECT_EQ(state_at({z}, nullptr, 6), (ZoomState{0.5, 0.5, 2, 1, {0, 0, 0}}));
    const PointerTrack empty;
    EXPECT_EQ(state_at({z}, &empty, 6), (ZoomState{0.5, 0.5, 2, 1, {0, 0, 0}}));
}

TEST(ZoomRead, ALookHoldsAtMostItsShareOfZooms) {
    std::string list = "[";
    // The list is left without its closing bracket because the two readings below close it
    // differently.
    for (std::size_t i = 0; i < MAX_ZOOMS + 3; ++i)
        list += (i ? "," : "") + fmt::format(R"({{"id":"z{}","start":{},"end":{}}})", i, 2 * i, 2 * i + 1);
    const auto z = read_zooms(list + "]");
    ASSERT_EQ(z.size(), MAX_ZOOMS);
    EXPECT_EQ(z.back().id, fmt::format("z{}", MAX_ZOOMS - 1));
    // What was left unread is counted, so that the look is not written back without it.
    const auto read =
        kavro_core::recording::zoom::read_zooms(boost::json::parse(R"({"zooms":)" + list + "]}").as_object());
    EXPECT_EQ(read.zooms, z);
    EXPECT_EQ(read.left_out, 3u);
    // The entry 3 is no zoom and is skipped without being counted; in the reading above, left_out
    // counted the zooms beyond the limit.
    EXPECT_EQ(
        kavro_core::recording::zoom::read_zooms(boost::json::parse(R"({"zooms":[{"start":1,"end":2},3]})").as_object())
            .left_out,
        0u);
}

// A long look: 600 short zooms 3 s apart (none passing on to the next) and one long zoom from 900 s to 5000 s
// among them. A frame's view comes only from the zooms about it, however far back the long zoom started, and is
// the same whether the list is in start order or not.
TEST(StateAt, ALongLookAnswersFromTheZoomsAboutTheTime) {
    std::vector<Zoom> zooms;
    for (int i = 0; i < 600; ++i) {
        const double start = 10 + 3.0 * i;
        zooms.push_back({"s" + std::to_string(i), start, start + 1, 1.5 + 0.5 * (i % 3), i % 2 ? 0.25 : 0.75, 0.2,
                         false, false, "spring", std::nullopt, std::nullopt});
    }
    // In start order this one falls between the short zooms at 898 and 901. The one before it ends
    // at 899, only 1 s earlier, so that one passes on to it.
    const Zoom wide{"w", 900, 5000, 1.3, 0.7, 0.6, false, false, "spring", std::nullopt, std::nullopt};
    zooms.push_back(wide);
    sort_by_start(zooms);
    // No two starts are equal here, so reversing cannot change the view. Ties are judged in list
    // order, and a reversed tie could.
    std::vector<Zoom> reversed(zooms.rbegin(), zooms.rend());

    struct Case {
        double t;
        ZoomState want;
    };
    const Case cases[] = {
        {310.5, {0.75, 0.2, 2.0, 1, {0, 0, 0}}},  // inside short zoom 100 (scale 1.5 + 0.5 × 1)
        {2500, {0.7, 0.6, 1.3, 1, {0, 0, 0}}},    // after the short zooms: only the long one, begun 1600 s before
        {6000, {}},                               // after everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(state_at(zooms, nullptr, c.t), c.want);
        EXPECT_EQ(state_at(reversed, nullptr, c.t), c.want);
        EXPECT_EQ(state_at(Zooms(reversed), nullptr, c.t), c.want);
    }
    // Against a spacing of 3 s, steps of 3.7 shift by 0.7 each time, so the samples fall on
    // different parts of the zooms and the gaps.
    for (double t = -5; t < 5100; t += 3.7) {
        SCOPED_TRACE(t);
        EXPECT_EQ(state_at(zooms, nullptr, t), state_at(reversed, nullptr, t));
    }
}

// The view as the rules read, every zoom judged in start order (ties in list order): what the quick answers, which
// judge only the zooms about the time, must give exactly.
ZoomState reference_view(std::vector<Zoom> zooms, double t) {
    // The list is a copy, so the caller's order is kept. The sort must be stable because passes_on
    // looks at the next zoom in line, and swapping two equal starts could change the chain.
    std::stable_sort(zooms.begin(), zooms.end(), [](const Zoom& a, const Zoom& b) { return a.start < b.start; });
    const std::size_t n = zooms.size();
    // An overlap makes the gap negative, so a zoom also passes on to one that starts before it has
    // ended.
    const auto passes_on = [&](std::size_t p) { return p + 1 < n && zooms[p + 1].start - zooms[p].end <= 1.5; };
    const auto tilt_of = [](const Zoom& z) {
        return z.tilt == "right"  ? std::array<double, 3>{-12, 18, 2}
               : z.tilt == "left" ? std::array<double, 3>{-12, -18, -2}
                                  : std::array<double, 3>{0, 0, 0};
    };
    for (std::size_t p = 0; p < n; ++p) {
        const Zoom& a = zooms[p];
        // A passage lasts 1 s, which is why t - a.end can serve directly as the progress from 0 to
        // 1. This rule is tried first, so a passage wins over any other zoom in force at that
        // time.
        if (!passes_on(p) || !(a.end <= t && t <= a.end + 1)) continue;
        const Zoom& b = zooms[p + 1];
        const double f = cubic_bezier(0.1, 0, 0.2, 1, t - a.end);
        // The floor keeps the division and the power defined for a scale of 0. By ratio, going
        // from 2 to 1.5 at f = 0.5 gives 2 × 0.75^0.5, about 1.732.
        const double sa = std::max(a.scale, 0.001), sb = std::max(b.scale, 0.001);
        ZoomState s{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, sa * std::pow(sb / sa, f), 1, {}};
        for (int k = 0; k < 3; ++k) s.tilt[k] = tilt_of(a)[k] + (tilt_of(b)[k] - tilt_of(a)[k]) * f;
        return s;
    }
    for (std::size_t p = 1; p < n; ++p) {
        // A zoom reached by a passage is in full force until its end, even before its own start:
        // if one ends at 4 and the next starts at 5.5, the passage is over at 5 and the next is
        // already full at 5.2.
        if (passes_on(p - 1) && zooms[p - 1].end + 1 < t && t < zooms[p].end)
            return {zooms[p].x, zooms[p].y, zooms[p].scale, 1, tilt_of(zooms[p])};
    }
    std::optional<std::size_t> best;
    double most = 0;
    for (std::size_t p = 0; p < n; ++p) {
        const Zoom& z = zooms[p];
        // A zoom that passes on gets no ease-out, and one that is passed to does not count until
        // the passage is over; otherwise their ramps would compete with the passage.
        if ((passes_on(p) && t > z.end) || (p > 0 && passes_on(p - 1) && t < zooms[p - 1].end + 1)) continue;
        const double r = ramp_of(z);
        if (t < z.start - r || t > z.end + r) continue;
        // A ramp of 0 never divides: the line above then lets through only times from start to
        // end, which give 1.
        const double amount = t < z.start ? z.eased((t - (z.start - r)) / r)
                              : t > z.end ? 1 - z.eased((t - z.end) / r)
                                          : 1;
        if (!(amount > 0)) continue;
        // The strongest zoom wins, and on equal amounts the one that starts later. If the starts
        // are equal too, the first in the list stays, as both comparisons are strict.
        if (!best || amount > most || (amount == most && z.start > zooms[*best].start)) {
            best = p;
            most = amount;
        }
    }
    if (!best) return {};
    const Zoom& z = zooms[*best];
    const double s = std::pow(std::max(z.scale, 0.001), most);
    // At full amount the pull is 0 and the zoom's own centre is used; as the amount falls, the
    // centre moves toward 0.5.
    const double pull = (1 - most) / std::max(s, 0.001);
    auto tilt = tilt_of(z);
    for (auto& v : tilt) v *= most;
    return {z.x - (z.x - 0.5) * pull, z.y - (z.y - 0.5) * pull, s, most, tilt};
}

// Random looks: zooms packed closely (chains, ties in start, overlaps) or spread out, short and long, one now and
// then spanning many others; asked at random times and at the moments where one rule gives way to the next.
TEST(StateAt, ALooksViewIsTheOneItsRulesGiveAtAnyTime) {
    // The fixed seed repeats the same looks on every run with one standard library; distributions
    // and shuffling may differ between libraries.
    std::mt19937 random(20261231);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const char* eases[] = {"spring", "smooth", "snappy", "linear"};
    for (int look = 0; look < 300; ++look) {
        SCOPED_TRACE(look);
        const int n = static_cast<int>(random() % 120);
        // Starts advance by between -1 and twice this gap, on average 0, 1.5 or 5.5 s before the
        // floor at 0, which gives piles, chains and mostly separate zooms.
        const double gap = look % 3 == 0 ? 0.5 : look % 3 == 1 ? 2.0 : 6.0;
        std::vector<Zoom> zooms;
        double at = uniform(0, 3);
        for (int i = 0; i < n; ++i) {
            Zoom z;
            z.id = fmt::format("z{}", i);
            z.start = random() % 7 == 0 && !zooms.empty() ? zooms.back().start : at;
            z.end = z.start + (random() % 15 == 0 ? uniform(20, 200) : uniform(0.05, 3));
            z.scale = uniform(1.1, 5);
            z.x = uniform(0, 1);
            z.y = uniform(0, 1);
            z.ease = eases[random() % 4];
            if (random() % 2) z.ramp = uniform(0.2, 2.5);
            if (random() % 4 == 0) z.tilt = random() % 2 ? "right" : "left";
            zooms.push_back(std::move(z));
            at = std::max(0.0, at + uniform(-1, 2 * gap));
        }
        // Shuffled before held is made, so that both forms see equal starts in the same list
        // order.
        std::shuffle(zooms.begin(), zooms.end(), random);
        const Zooms held(zooms);
        std::vector<double> times;
        for (int k = 0; k < 60; ++k) times.push_back(uniform(-5, at + 10));
        for (const auto& z : zooms) {
            const double r = ramp_of(z);
            // At end + 1 a passage is still on, and at end + 1.0001 it has just given way.
            for (double t : {z.start - r, z.start, z.end, z.end + 1, z.end + r, z.end + 1.0001, z.end + 3})
                times.push_back(t);
        }
        for (const double t : times) {
            SCOPED_TRACE(t);
            const ZoomState want = reference_view(zooms, t);
            // Equality is exact, so reference_view has to do its arithmetic in steps that round
            // alike; an equal formula written another way can differ in the last bit. The three
            // calls cover the held form, its sorted list and the shuffled list.
            ASSERT_EQ(state_at(held, nullptr, t), want);
            ASSERT_EQ(state_at(held.list(), nullptr, t), want);
            ASSERT_EQ(state_at(zooms, nullptr, t), want);
        }
    }
}

TEST(Zooms, AreHeldInStartOrderAndFindTheNextZoomEndingAfterATime) {
    std::vector<Zoom> zooms;
    // In start order the ends are 50, 2, 4, 6, 9 and 8.5, so they do not rise with the starts and
    // a binary search on the ends alone would go wrong. Equal starts keep their list order: z1
    // before z2, z3 before z5.
    const double spans[][2] = {{5, 6}, {1, 50}, {1, 2}, {8, 9}, {3, 4}, {8, 8.5}};
    for (std::size_t i = 0; i < std::size(spans); ++i)
        zooms.push_back({fmt::format("z{}", i), spans[i][0], spans[i][1], 1.8, 0.5, 0.5, false, false, "spring",
                         std::nullopt, std::nullopt});
    const Zooms held(zooms);
    std::string order;
    for (const auto& z : held) order += z.id + " ";
    EXPECT_EQ(order, "z1 z2 z4 z0 z3 z5 ");
    for (std::size_t from = 0; from <= held.size(); ++from) {
        for (const double time : {-1.0, 2.0, 4.5, 8.7, 9.0, 20.0, 50.0, 51.0}) {
            SCOPED_TRACE(fmt::format("from {} after {}", from, time));
            // A plain walk gives the wanted index. A zoom ending exactly at the time counts, and
            // size() means there is none: from 1 after 4.5 it passes the ends 2 and 4 and stops at
            // 3, while from 1 after 20 it reaches 6.
            std::size_t want = from;
            while (want < held.size() && held[want].end < time) ++want;
            EXPECT_EQ(held.next_ending_after(from, time), want);
        }
    }
    EXPECT_EQ(Zooms().next_ending_after(0, 0), 0u);
}

}  // namespace zoom_test

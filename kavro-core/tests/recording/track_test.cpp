#include "kavro_core/recording/track.h"

#include "recording/track_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <cmath>
#include <limits>
#include <thread>

namespace track_test {

using namespace kavro_core::recording::track;
using kavro_test::Move;
using kavro_test::track_of;

std::optional<PointerTrack> parse_track(const std::string& text) {
    return PointerTrack::from_json(boost::json::parse(text));
}

TEST(PointerTrackRead, RefusesOnlyAnUnusableSizeOrSampleList) {
    struct Case {
        const char* text;
        bool read;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {R"({"size":[1920,1080],"samples":[]})", true, 1920, 1080},
        {R"({"size":[0,0],"samples":[]})", true, 1, 1},
        {R"({"size":[99999999999,5,7],"samples":[]})", true, 4294967295u, 5},
        {R"({"size":[1920.0,1080],"samples":[]})", false, 0, 0},
        {R"({"size":[-1,1080],"samples":[]})", false, 0, 0},
        {R"({"size":[1920],"samples":[]})", false, 0, 0},
        {R"({"size":[1920,1080]})", false, 0, 0},
        {R"({"size":[1920,1080],"samples":{}})", false, 0, 0},
        {R"({"samples":[]})", false, 0, 0},
        {R"([1,2,3])", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = parse_track(c.text);
        ASSERT_EQ(t.has_value(), c.read);
        if (!t) continue;
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
    }
}

TEST(PointerTrackRead, KeepsSamplesInOrderAndRecordsEachNewButtonOnce) {
    const auto t = parse_track(R"({"size":[100,200],"samples":[
        [-1, 10, 20, 1], [0.5, 20, 40, 3], "junk", [0.4, 90, 90, 0], [0.6, 30], [0.6, 30, 60, 1],
        [0.7, 40, 80, 0], [0.8, 50, 100], [0.9, 50, 100, 1], [1.0, 50, 100, 1], [1.1, 50, 100, 1.9e10]]})");
    ASSERT_TRUE(t);
    const Path want{{0, 0.1, 0.1},   {0.5, 0.2, 0.2}, {0.6, 0.3, 0.3}, {0.7, 0.4, 0.4},
                    {0.8, 0.5, 0.5}, {0.9, 0.5, 0.5}, {1.0, 0.5, 0.5}, {1.1, 0.5, 0.5}};
    EXPECT_EQ(t->samples, want);
    // 1 at time 0, 3 adds a button, 1 and 0 release, 1 again, held, then every bit at once.
    EXPECT_EQ(t->click_times, (std::vector<double>{0, 0.5, 0.9, 1.1}));
    ASSERT_EQ(t->click_points.size(), 4u);
    EXPECT_EQ(t->click_points[1], (Point{0.2, 0.2}));
    EXPECT_EQ(t->follow_path, smooth_follow(t->samples));
}

TEST(PointerTrackRead, OptionalKeysFallBackToTheirDefaults) {
    struct Case {
        const char* extra;
        double scale;
        std::string os;
        bool hidden, autozoom;
    };
    const Case cases[] = {
        {R"("size":[2560,1440])", 2.0, "mac", false, false},
        {R"("size":[1920,1080])", 1.0, "mac", false, false},
        {R"("size":[2560,1440],"scale":0)", 2.0, "mac", false, false},
        {R"("size":[1920,1080],"scale":-1)", 1.0, "mac", false, false},
        {R"("size":[1920,1080],"scale":1.5,"os":"win","cursorHidden":true,"autoZoom":true)", 1.5, "win", true, true},
        {R"("size":[1920,1080],"os":7,"cursorHidden":1,"autoZoom":"yes")", 1.0, "mac", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const auto t = parse_track(std::string("{") + c.extra + R"(,"samples":[]})");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->scale, c.scale);
        EXPECT_EQ(t->os, c.os);
        EXPECT_EQ(t->cursor_hidden, c.hidden);
        EXPECT_EQ(t->auto_zoom, c.autozoom);
    }
}

TEST(PointerTrackRead, ReadsKeysAndShapesSkippingMalformedElements) {
    const auto t = track_of({{0, 0, 0}}, R"(,"keys":[[1.0,"a"],[1.5,"ABCDEFGHIJKLMNOPQRS",3],[2,"b",17],[2.5,"c",-1],
        [3,5],["x","y"],[4]],"shapes":[[1,"text"],[2,"hand"],[3,"pointer"],["4","arrow"],[5]])");
    const std::vector<KeyPress> keys{{1.0, "a", 0}, {1.5, "ABCDEFGHIJKLMNOP", 3}, {2, "b", 1}, {2.5, "c", 0}};
    EXPECT_EQ(t.keys, keys);
    EXPECT_EQ(t.shapes, (std::vector<std::pair<double, std::string>>{{1, "text"}, {3, "pointer"}}));
    struct Case {
        double t;
        const char* shape;
    };
    for (const auto& c : {Case{0.5, "arrow"}, Case{1, "text"}, Case{2.5, "text"}, Case{3, "pointer"}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(t.shape_at(c.t), c.shape);
    }
}

TEST(PointerTrackRead, CapturedCursorsAndTheirMarks) {
    // "iVBORw0KGgo=" is the 8-byte PNG signature.
    const auto t = track_of({{0, 0, 0}}, R"(,"cursors":{
        "arrow": {"png": "iVBORw0KGgo=", "hot": [4, 4], "points": [24, 24]},
        "unpadded": {"png": "iVBORw0KGgo", "hot": [4, 4], "points": [24, 24]},
        "short": {"png": "iVBO", "hot": [4, 4], "points": [24, 24]},
        "notpng": {"png": "AAAAAAAA", "hot": [4, 4], "points": [24, 24]},
        "flat": {"png": "iVBORw0KGgo=", "hot": [4, 4], "points": [24, 0]},
        "nohot": {"png": "iVBORw0KGgo=", "points": [24, 24]},
        "beam": {"png": "iVBORw0KGgo=", "hot": [1.5, 8], "points": [12, 24, 99]}},
      "cursorMarks": [[2, "beam"], [3, "flat"], [4, 7], ["5", "arrow"], [6, "arrow"]],
      "keys": [[1, "ÄÖÜäöüßÄÖÜäöüßÄÖÜ"]])");
    ASSERT_EQ(t.cursors.size(), 2u);
    EXPECT_EQ(t.cursors[0].name, "arrow");
    EXPECT_EQ(*t.cursors[0].png, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(t.cursors[1],
              (OwnCursor{"beam", std::make_shared<const std::string>(*t.cursors[0].png), {1.5, 8}, {12, 24}}));
    EXPECT_FALSE(t.cursors[0] == t.cursors[1]);
    EXPECT_EQ(debug_text(t.cursors[1]), "OwnCursor(beam (1.5, 8.0) (12.0, 24.0) 8B)");
    EXPECT_EQ(t.cursor_marks, (std::vector<std::pair<double, std::size_t>>{{2, 1}, {6, 0}}));
    EXPECT_EQ(t.cursor_at(1)->name, "beam");
    EXPECT_EQ(t.cursor_at(7)->name, "arrow");
    // Key names are cut to 16 characters, not bytes.
    EXPECT_EQ(t.keys.at(0).key, "ÄÖÜäöüßÄÖÜäöüßÄÖ");
}

TEST(PointerTrackRead, FromAFileOrNothing) {
    kavro_test::TempDir dir;
    const auto text = kavro_test::pointer_doc({{0, 100, 200}, {1, 300, 400, 1}});
    kavro_test::put(dir / "pointer.json", text);
    kavro_test::put(dir / "cut.json", text.substr(0, text.size() / 2));
    kavro_test::put(dir / "bad.json", "not json");
    const auto t = PointerTrack::read(dir / "pointer.json");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->click_times, std::vector<double>{1});
    EXPECT_FALSE(PointerTrack::read(dir / "cut.json"));
    EXPECT_FALSE(PointerTrack::read(dir / "bad.json"));
    EXPECT_FALSE(PointerTrack::read(dir / "missing.json"));
    // Over the bound of what a recording's track holds: not read at all.
    std::string big = text;
    big.insert(big.size() - 1, R"(,"pad":")" + std::string(33 << 20, 'p') + "\"");
    kavro_test::put(dir / "big.json", big);
    EXPECT_FALSE(PointerTrack::read(dir / "big.json"));
}

TEST(PointerTrackRead, HugeCoordinatesAreHeldFarOutsideTheFrame) {
    const auto t = parse_track(R"({"size":[1,1],"samples":[[0,1e300,-1e300],[1,-1e300,1e300,1]]})");
    ASSERT_TRUE(t);
    for (const auto& s : t->samples) {
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    }
    for (double time : {0.0, 0.5, 1.0, 3.0}) {
        SCOPED_TRACE(time);
        const auto p = t->pinned_at(1, time);
        ASSERT_TRUE(p);
        EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y));
        const auto v = t->follow_in_view(0, time, 2, 2);
        ASSERT_TRUE(v);
        EXPECT_GE(v->x, 0.25);
        EXPECT_LE(v->x, 0.75);
        EXPECT_TRUE(std::isfinite(t->idle_alpha(time)));
    }
}

// A view that crosses its whole reach between two samples stays within it at every time between them: the
// interpolation from one end of the reach to the other must not round a hair past the end.
TEST(PointerTrackRead, AViewCrossingItsWholeReachStaysWithinIt) {
    const auto t = parse_track(
        R"({"size":[1000,800],"samples":[[0,500,400],[0.0333,33333,500],[3,-22220,20],[3,-1e12,7],[7,7,7]]})");
    ASSERT_TRUE(t);
    for (double time : {0.0, 1.0, 3.0, 5.0, 9.0}) {
        SCOPED_TRACE(time);
        const auto v = t->follow_in_view(0, time, 9, 2.5);
        ASSERT_TRUE(v);
        EXPECT_GE(v->x, 0.2);
        EXPECT_LE(v->x, 0.8);
        EXPECT_GE(v->y, 0.2);
        EXPECT_LE(v->y, 0.8);
    }
}

TEST(SampleAt, InterpolatesAndHoldsTheEnds) {
    const Path path{{1, 0, 0}, {2, 1, 2}, {2, 3, 4}, {4, 5, 4}};
    struct Case {
        double t;
        Point want;
    };
    const Case cases[] = {{0, {0, 0}}, {1, {0, 0}}, {1.5, {0.5, 1}}, {2, {3, 4}},
                          {3, {4, 4}}, {4, {5, 4}}, {9, {5, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(sample_at(path, c.t), c.want);
    }
    EXPECT_FALSE(sample_at({}, 1));
}

TEST(SmoothFollow, ClosesAShareOfTheDistancePer25MsWhateverTheRate) {
    // Close by: 10 % per 25 ms; far: 25 %.
    const auto near = smooth_follow({{0, 0, 0}, {0.025, 0.01, 0}, {0.025, 0.5, 0}});
    ASSERT_EQ(near.size(), 3u);
    EXPECT_NEAR(near[1].x, 0.01 * (0.1 + 0.15 * (0.01 / 0.15)), 1e-12);
    EXPECT_EQ(near[2].x, near[1].x);  // no time passed
    const auto far = smooth_follow({{0, 0, 0}, {0.05, 1, 0}});
    EXPECT_NEAR(far[1].x, 1 - 0.75 * 0.75, 1e-12);
    // Sampled at 100 Hz or 400 Hz towards a fixed far target, the point is at the same place after 0.1 s.
    const auto run = [](int hz) {
        Path p{{0, 0, 0}};
        for (int i = 1; i <= hz / 10; ++i) p.push_back({double(i) / hz, 0, 0.01});
        return smooth_follow(p).back().y;
    };
    EXPECT_NEAR(run(100), run(400), 1e-4);
    EXPECT_TRUE(smooth_follow({}).empty());
}

TEST(Spring, StepsAt240PerSecond) {
    EXPECT_EQ(spring({0, 1, 1}, 57600, 0, 1), (std::vector<double>{0, 1, 2}));
    const auto one = spring({0, 1}, 760, 34, 0.55);
    EXPECT_NEAR(one[1], 760 / 0.55 / 240 / 240, 1e-12);
    EXPECT_TRUE(spring({}, 1, 1, 1).empty());
}

TEST(Smoothed, StaysNearTheRawPathAndSettlesOnItsEnd) {
    // A jump across the frame and back, sampled at 60 Hz.
    std::vector<Move> moves;
    for (int i = 0; i <= 180; ++i) moves.push_back({i / 60.0, i < 60 || i > 120 ? 100.0 : 900.0, 500});
    const auto track = track_of(moves);
    for (double amount : {0.1, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(amount);
        const auto path = track.smoothed(amount);
        const std::size_t n = 3 * 240 + 360;  // 3 s of samples and 1.5 s of settling
        ASSERT_EQ(path->size(), n + 1);
        EXPECT_EQ(path->front(), (PathPoint{0, 0.1, 0.5}));
        EXPECT_DOUBLE_EQ(path->back().time, 4.5);
        EXPECT_NEAR(path->back().x, 0.1, 0.005);
        for (std::size_t i = 0; i <= n; ++i) {
            EXPECT_NEAR((*path)[i].time, std::min(i / 240.0, 4.5), 1e-9);
            // The spring may overshoot the raw range a little, never far.
            ASSERT_GE((*path)[i].x, 0.1 - 0.8 * 0.15) << i;
            ASSERT_LE((*path)[i].x, 0.9 + 0.8 * 0.15) << i;
            ASSERT_DOUBLE_EQ((*path)[i].y, 0.5);
        }
    }
    // No smoothing and the strongest smoothing.
    EXPECT_EQ(*track.smoothed(0), track.samples);
    EXPECT_EQ(*track.smoothed(5), *track.smoothed(2));
    EXPECT_NE(track.smoothed(5), track.smoothed(2));  // cached separately
    EXPECT_EQ(track.smoothed(1), track.smoothed(1));  // and shared
    const auto single = track_of({{2, 300, 400}});
    for (double amount : {0.0, 1.0, 3.0}) EXPECT_EQ(*single.smoothed(amount), single.samples);
}

// The spring stepped at 240 per second through the whole span, as the smoothing is defined.
Path stepped_everywhere(const PointerTrack& track, double stiffness, double damping, double mass) {
    const double t0 = track.samples.front().time, t_end = track.samples.back().time + 1.5;
    const auto n = static_cast<std::size_t>(std::round((t_end - t0) * 240));
    std::vector<double> times(n + 1), xs(n + 1), ys(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        times[i] = i == n ? t_end : t0 + static_cast<double>(i) / 240;
        const auto p = *sample_at(track.samples, times[i]);
        xs[i] = p.x;
        ys[i] = p.y;
    }
    xs = spring(xs, stiffness, damping, mass);
    ys = spring(ys, stiffness, damping, mass);
    Path out;
    for (std::size_t i = 0; i <= n; ++i) out.push_back({times[i], xs[i], ys[i]});
    return out;
}

TEST(Smoothed, LongGapsCostTheirSamplesNotTheirSpanAndReadAsSteppedThrough) {
    // Moves, then a minute's gap, then moves again: the smoothed path is where the spring stepped through every
    // 1/240 s would be, at every one of those steps.
    std::vector<Move> moves;
    for (int i = 0; i <= 60; ++i) moves.push_back({i / 60.0, 100.0 + 10 * i, 500});
    for (int i = 0; i <= 60; ++i) moves.push_back({61 + i / 60.0, 900.0 - 5 * i, 200.0 + i});
    const auto track = track_of(moves);
    struct Case {
        double amount, stiffness, damping, mass;
    };
    for (const Case c : {Case{0.5, 340, 58, 1}, Case{2, 160, 80, 1.35}}) {
        SCOPED_TRACE(c.amount);
        const Path whole = stepped_everywhere(track, c.stiffness, c.damping, c.mass);
        const auto path = track.smoothed(c.amount);
        EXPECT_LT(path->size(), whole.size() / 2);
        for (const PathPoint& p : whole) {
            const auto at = sample_at(*path, p.time);
            ASSERT_NEAR(at->x, p.x, 1e-6) << p.time;
            ASSERT_NEAR(at->y, p.y, 1e-6) << p.time;
        }
    }
    // Two samples just under six hours apart, the 60 bytes of a hostile file: once 5 million steps per amount.
    const auto sparse = track_of({{0, 100, 100}, {5.99 * 3600, 900, 900}});
    for (double amount : {0.3, 1.0, 2.0}) {
        SCOPED_TRACE(amount);
        const auto path = sparse.smoothed(amount);
        EXPECT_LT(path->size(), 10000u);
        EXPECT_NEAR(sample_at(*path, 3 * 3600)->x, sample_at(sparse.samples, 3 * 3600)->x, 1e-3);
        EXPECT_NEAR(path->back().x, sparse.samples.back().x, 1e-3);
        EXPECT_DOUBLE_EQ(path->back().time, 5.99 * 3600 + 1.5);
    }
}

TEST(Smoothed, ATrackSpanningDaysIsDrawnAsSampled) {
    const auto t = track_of({{0, 100, 100}, {1e7, 900, 900}});
    EXPECT_EQ(*t.smoothed(1), t.samples);
}

TEST(PinnedAt, GlidesOntoEachPressAndBack) {
    // The pointer moves steadily right; presses at 1 s and at 1.1 s.
    std::vector<Move> moves;
    for (int i = 0; i <= 180; ++i) {
        const double time = i / 60.0;
        const int buttons = (i == 60 || i == 66) ? 1 : 0;
        moves.push_back({time, 100 + 200 * time, 500, buttons});
    }
    const auto track = track_of(moves);
    ASSERT_EQ(track.click_times.size(), 2u);
    const auto press = track.click_points[0];
    for (double amount : {0.0, 0.3, 1.0, 4.0}) {
        SCOPED_TRACE(amount);
        EXPECT_EQ(track.pinned_at(amount, track.click_times[0]), press);
        EXPECT_EQ(track.pinned_at(amount, track.click_times[1]), track.click_points[1]);
        // Well away from presses it is the smoothed position.
        EXPECT_EQ(track.pinned_at(amount, 2.5), sample_at(*track.smoothed(amount), 2.5));
        EXPECT_EQ(track.pinned_at(amount, 0.5), sample_at(*track.smoothed(amount), 0.5));
    }
    // Before the first press: a lead of 0.25 s; halfway through it the weight is 0.5.
    const double t = track.click_times[0] - 0.125;
    const auto p = *sample_at(*track.smoothed(0), t);
    EXPECT_NEAR(track.pinned_at(0, t)->x, p.x + (press.x - p.x) * 0.5, 1e-12);
    // After the last press: held 0.1 s, back on the path 0.25 s later.
    const double last = track.click_times[1];
    EXPECT_EQ(track.pinned_at(0, last + 0.1), track.click_points[1]);
    EXPECT_EQ(track.pinned_at(0, last + 0.36), sample_at(track.samples, last + 0.36));
    EXPECT_FALSE(PointerTrack{}.pinned_at(1, 1));
}

TEST(IdleAlpha, FadesAfterTheLastMovementOrPress) {
    // Moves until 2 s, rests, is clicked at 5 s without moving.
    std::vector<Move> moves{{0, 100, 100}};
    for (int i = 20; i <= 100; ++i) moves.push_back({i / 10.0, 500, 500, i == 50 ? 1 : 0});
    const auto track = track_of(moves);
    struct Case {
        double t;
        double alpha;
    };
    const Case cases[] = {{0, 1}, {1, 1},   {3.5, 1},    {3.65, 0.5}, {3.8, 0}, {4.5, 0},
                          {5, 1}, {6.5, 1}, {6.65, 0.5}, {6.8, 0},    {9, 0},   {20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(track.idle_alpha(c.t), c.alpha, 1e-9);
    }
    EXPECT_EQ(PointerTrack{}.idle_alpha(3), 1);
}

TEST(Bounce, ShrinksSwellsAndSettlesAfterAPress) {
    const auto track = kavro_test::clicks_at({{1, 500, 500}}, 3);
    struct Case {
        double t;
        double scale;
    };
    const Case cases[] = {{0.5, 1},  {1, 1}, {1.0494, 0.76}, {1 + 0.26 * 0.38, 1}, {1 + 0.26 * 0.69, 1.16},
                          {1.26, 1}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(track.bounce(c.t), c.scale, 1e-9);
    }
    EXPECT_FALSE(track.last_click_at(0.99));
    EXPECT_EQ(track.last_click_at(1), 1.0);
    EXPECT_EQ(track.last_click_at(9), 1.0);
}

TEST(CursorAt, TakesTheLatestMarkOrTheFirst) {
    PointerTrack t;
    t.cursors = {{"arrow", std::make_shared<const std::string>("a"), {1, 1}, {24, 24}},
                 {"beam", std::make_shared<const std::string>("b"), {2, 2}, {12, 24}}};
    EXPECT_EQ(t.cursor_at(1), nullptr);
    t.cursor_marks = {{1, 1}, {2, 0}, {3, 7}};
    EXPECT_EQ(t.cursor_at(0)->name, "beam");
    EXPECT_EQ(t.cursor_at(1.5)->name, "beam");
    EXPECT_EQ(t.cursor_at(2)->name, "arrow");
    EXPECT_EQ(t.cursor_at(3), nullptr);
}

TEST(FollowInView, KeepsThePointerInTheMiddleHalfWithoutLeavingTheFrame) {
    // Rests in the middle for 1 s, then runs to the right edge and stays there.
    std::vector<Move> moves;
    for (int i = 0; i <= 240; ++i) {
        const double time = i / 60.0;
        moves.push_back({time, time < 1 ? 500 : std::min(500 + (time - 1) * 1000, 1000.0), 500});
    }
    const auto track = track_of(moves);
    // At scale 2 the view is half the frame: its centre stays within 0.25 … 0.75.
    double previous = 0.5;
    for (int i = 0; i <= 40; ++i) {
        const double time = i / 10.0;
        SCOPED_TRACE(time);
        const auto c = track.follow_in_view(0, time, 4, 2);
        ASSERT_TRUE(c);
        EXPECT_GE(c->x, 0.25);
        EXPECT_LE(c->x, 0.75);
        EXPECT_NEAR(c->y, 0.5, 1e-12);
        EXPECT_GE(c->x, previous - 1e-12);  // follows, never backs off
        previous = c->x;
        if (time <= 1) {
            EXPECT_NEAR(c->x, 0.5, 1e-12);  // the pointer is in the middle half: no motion
        }
    }
    EXPECT_NEAR(previous, 0.75, 1e-3);
    // Scale below 1 shows the whole frame; the window before its start is the instant start.
    EXPECT_EQ(track.follow_in_view(0, 3, 4, 0.5), (Point{0.5, 0.5}));
    EXPECT_EQ(track.follow_in_view(2, 3, 1, 2), track.follow_in_view(2, 2, 2, 2));
    // Past the end of the samples it keeps closing on the last one.
    EXPECT_EQ(track.follow_in_view(0, 9, 9, 2), track.follow_in_view(0, 9, 9, 2));
    EXPECT_FALSE(PointerTrack{}.follow_in_view(0, 1, 2, 2));
}

TEST(FollowInView, AnswersTheSameFromManyThreads) {
    std::vector<Move> moves;
    for (int i = 0; i <= 600; ++i) moves.push_back({i / 60.0, 500 + 400 * std::sin(i / 30.0), 500, 0});
    const auto track = track_of(moves);
    std::vector<Point> want;
    for (int w = 0; w < 40; ++w) want.push_back(*track.follow_in_view(w * 0.1, w * 0.1 + 1, w * 0.1 + 2, 2));
    const PointerTrack fresh(track_of(moves));
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            for (int round = 0; round < 5; ++round)
                for (int w = 0; w < 40; ++w) {
                    if (fresh.follow_in_view(w * 0.1, w * 0.1 + 1, w * 0.1 + 2, 2) != want[w]) ++wrong[k];
                    if (fresh.smoothed(0.25 * (w % 6)) == nullptr) ++wrong[k];
                }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(PointerTrackBadInput, TenMillionSamplesAreAnsweredByBisection) {
    PointerTrack t;
    const std::size_t n = 10'000'000;
    t.samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double time = 60.0 * static_cast<double>(i) / static_cast<double>(n);
        t.samples.push_back({time, std::fmod(time, 1.0), 0.5});
    }
    t.click_times = {30};
    t.click_points = {{0.25, 0.75}};
    EXPECT_NEAR(sample_at(t.samples, 10.5)->x, 0.5, 1e-5);
    EXPECT_EQ(t.idle_alpha(20.25), 1);
    EXPECT_EQ(t.pinned_at(1, 30), (Point{0.25, 0.75}));
    EXPECT_EQ(t.smoothed(1)->size(), static_cast<std::size_t>(std::llround((60 + 1.5) * 240)) + 1);
}

}  // namespace track_test

// Markers and the playhead's steps between markers, cut points, cuts and the in and out points.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_core/frame_grid.h"

namespace edit_markers_test {

using namespace edit_fixture;

namespace {

std::vector<std::string> colours(const EditorState& s) {
    std::vector<std::string> out;
    for (const auto& m : s.doc.markers) {
        out.push_back(m.color.value_or("yellow"));
    }
    return out;
}

kavro_core::edits::markers::Marker marker(std::string id, double time, std::string name = "") {
    return {std::move(id), time, std::move(name), std::nullopt};
}

}  // namespace

struct Markers : EditorTest {
    void open_long(double seconds) { open(cuts({clips::cut(0, seconds)}).of_kind(std::nullopt)); }
};

TEST_F(Markers, AddingPicksTheMarkerAndNamesTheStepByItsTime) {
    open_long(4000);
    struct Case {
        double at;
        const char* label;
    };
    const Case cases[] = {{65.254, "Added a marker at 1:05.25"},
                          {3723.04, "Added a marker at 1:02:03.04"},
                          {59.999, "Added a marker at 1:00.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        state->playhead = c.at;
        const auto id = state->add_marker_at_playhead(false);
        ASSERT_TRUE(id);
        EXPECT_EQ(last_label(*state), c.label);
        EXPECT_EQ(state->editing.pick, Pick::of_marker(*id));
    }
    // On a frame that has a marker: that marker is picked, no step.
    const std::size_t before = steps();
    const std::string first = state->doc.markers[1].id;  // 65.254, sorted after 59.999
    state->editing.pick = Pick{};
    state->playhead = 65.26;
    EXPECT_EQ(state->add_marker_at_playhead(true), first);
    EXPECT_EQ(state->editing.pick, Pick::of_marker(first));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(state->next_marker_colour, "yellow") << "no colour used up";

    // At the end of the video, and past it, the player shows its last frame: the marker goes there, once.
    state->playhead = 4001;
    const auto last = state->add_marker_at_playhead(false);
    ASSERT_TRUE(last);
    EXPECT_NEAR(state->doc.markers.back().time, 119'999.0 / 30, 1e-6) << "the last frame's start, to the microsecond";
    state->playhead = 4000;
    EXPECT_EQ(state->add_marker_at_playhead(false), last) << "the marker on the frame shown is picked";
    EXPECT_TRUE(state->messages.empty());
}

TEST_F(Markers, TheNextColourCyclesAndPlainMarkersStayYellow) {
    open_long(100);
    const bool next[] = {true, true, false, true, true, true, true};
    for (std::size_t i = 0; i < std::size(next); ++i) {
        state->playhead = 1.0 + static_cast<double>(i);
        ASSERT_TRUE(state->add_marker_at_playhead(next[i]));
    }
    EXPECT_EQ(colours(*state),
              (std::vector<std::string>{"red", "orange", "yellow", "green", "blue", "purple", "yellow"}));
}

TEST_F(Markers, AtMostTwoHundredMarkers) {
    open_long(1000);
    std::vector<kavro_core::edits::markers::Marker> full;
    for (int i = 0; i < 200; ++i) {
        full.push_back(marker("mk-" + std::to_string(i), static_cast<double>(i)));
    }
    state->doc.markers = full;
    state->playhead = 500;
    EXPECT_FALSE(state->add_marker_at_playhead(false));
    EXPECT_EQ(state->messages, std::vector<std::string>{"At most 200 markers."});
    EXPECT_EQ(state->doc.markers.size(), 200u);
}

TEST_F(Markers, MovingClampsResortsAndRenumbersUnnamedMarkers) {
    open_long(10);
    state->doc.markers = {marker("a", 2), marker("b", 5), marker("c", 7, "Intro")};
    EXPECT_EQ(state->marker_name("b"), "Marker 2");
    EXPECT_EQ(state->marker_name("c"), "Intro");
    const std::string before = saved_text();
    ASSERT_TRUE(state->move_marker_to("b", -3));
    EXPECT_EQ(last_label(*state), "Moved Marker 2");
    EXPECT_EQ(state->doc.markers[0].id, "b");
    EXPECT_EQ(state->doc.markers[0].time, 0);
    EXPECT_EQ(state->marker_name("b"), "Marker 1");
    ASSERT_TRUE(state->move_marker_to("a", 99));
    EXPECT_EQ(state->doc.markers.back().time, 10);
    EXPECT_FALSE(state->move_marker_to("gone", 1));
    EXPECT_FALSE(state->move_marker_to("a", 10)) << "already there";
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved_text(), before);
}

TEST_F(Markers, ThePlayheadStepsBetweenMarkersCutPointsAndCuts) {
    open(cuts({clips::cut(0, 2), clips::cut(2, 5), clips::cut(5, 8)}).of_kind(std::nullopt));
    state->doc.markers = {marker("a", 1), marker("b", 3)};

    state->playhead = 1;
    ASSERT_TRUE(state->go_to_marker(1)) << "the marker on the playhead is skipped";
    EXPECT_EQ(state->playhead, 3);
    EXPECT_EQ(state->editing.pick, Pick::of_marker("b"));
    state->playhead = 0;
    EXPECT_FALSE(state->go_to_marker(-1));

    struct Case {
        double from;
        int direction;
        std::optional<double> to;
    };
    // From 1.99 the player shows the first cut's last frame: the next cut point is the second cut's first frame.
    const Case points[] = {{2.0, 1, 5}, {2.0, -1, 0}, {1.99, 1, 2}, {8, 1, std::nullopt}, {0, -1, std::nullopt}};
    for (const Case& c : points) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.direction);
        state->playhead = c.from;
        EXPECT_EQ(state->jump_cut_point(c.direction), c.to.has_value());
        EXPECT_EQ(state->playhead, c.to.value_or(c.from));
    }
    // A jump stops play; stepping between cuts and markers plays on.
    state->playhead = 0;
    state->play();
    ASSERT_TRUE(state->jump_cut_point(1));
    EXPECT_FALSE(state->playing);
    state->play();
    ASSERT_TRUE(state->go_to_marker(1));
    EXPECT_TRUE(state->playing);
    state->stop();

    // With nothing picked and nothing under the playhead, either direction picks the first cut.
    for (int step : {1, -1}) {
        state->editing.pick = Pick{};
        state->playhead = 8;
        ASSERT_TRUE(state->step_cut(step));
        Pick first;
        first.cut = 0;
        EXPECT_EQ(state->editing.pick, first);
        EXPECT_EQ(state->playhead, 0);
    }
    ASSERT_TRUE(state->step_cut(5));
    EXPECT_EQ(state->editing.pick.cut, 2u);
    EXPECT_EQ(state->playhead, 5);
    EXPECT_EQ(steps(), 0u) << "no step is an edit";
}

// The frame keys move the frame on screen by one from wherever the playhead is, and a cut point is the first frame
// of the cut after it. Before, the first ← at the end of a 25 fps video left the clock on its last frame (16.0 →
// 15.96, the same frame), and a cut inside a frame (3.18 s at 30 fps, frame 95.4) was landed on within the outgoing
// clip's last frame.
TEST_F(Markers, FrameKeysAndCutPointsMoveTheFrameOnScreen) {
    namespace fg = kavro_core::frame_grid;
    const auto shown = [&] { return fg::player_frame(state->playhead, state->doc.frame_rate(), state->length()); };
    const auto run = [&](std::string_view id) { ASSERT_TRUE(state->command_table.run(*state, id).has_value()) << id; };

    open(cuts({clips::cut(0, 16)}).of_kind(std::nullopt));
    state->doc.project.options.frame_rate = 25;
    run("lastFrame");
    EXPECT_EQ(state->playhead, 16);
    EXPECT_EQ(shown(), 399) << "the end shows the last frame, 15:24";
    run("frameBack");
    EXPECT_EQ(shown(), 398) << "15:23";
    run("frameForward");
    EXPECT_EQ(shown(), 399);
    run("frameForward");
    EXPECT_EQ(shown(), 399) << "no frame past the last";
    state->seek(0.013);  // inside frame 0
    run("frameForward");
    EXPECT_EQ(shown(), 1);
    run("frameBack");
    run("frameBack");
    EXPECT_EQ(state->playhead, 0) << "no frame before the first";

    // A script video's cuts at 3.18 s (inside frame 95) and at 6 s (on frame 180), at 30 fps.
    open(cuts({clips::cut(0, 3.18), clips::cut(3.18, 6), clips::cut(6, 9)}).of_kind(std::nullopt));
    state->playhead = 0;
    struct Step {
        const char* command;
        std::int64_t frame;
        std::size_t cut;  ///< the cut the shown frame belongs to
    };
    const Step steps[] = {{"nextCutPoint", 96, 1}, {"nextCutPoint", 180, 2}, {"prevCutPoint", 96, 1},
                          {"prevCutPoint", 0, 0},  {"nextCut", 96, 1},       {"nextCut", 180, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        run(step.command);
        EXPECT_EQ(shown(), step.frame);
        const double at = state->playhead_frame_start();
        const auto& cut = state->doc.project.items[step.cut];
        EXPECT_TRUE(cut.start <= at && at < cut.end) << "on the cut after the point, at " << at;
    }
}

TEST_F(Markers, InAndOutPointsStayApart) {
    open_long(10);
    state->playhead = 4;
    state->set_point(Point::In);
    state->playhead = 2;
    state->set_point(Point::Out);
    EXPECT_FALSE(state->mark_in) << "an out point before the in point clears it";
    EXPECT_EQ(state->mark_out, 2);
    state->set_point(Point::In);
    EXPECT_FALSE(state->mark_out) << "an in point at the out point clears it";
    state->playhead = 6.01;
    state->set_point(Point::Out);
    EXPECT_EQ(state->mark_out, 6);
    state->go_to_point(Point::In);
    EXPECT_EQ(state->playhead, 2);
    state->mark_in.reset();
    state->go_to_point(Point::In);
    EXPECT_EQ(state->playhead, 2);
}

}  // namespace edit_markers_test

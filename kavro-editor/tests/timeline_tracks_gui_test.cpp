// The timeline's track popups, track deletion and named timelines, driven headlessly: a row's options popup asks
// before deleting the row with its clips and one undo brings them back; a second timeline is made from the main
// track's popup, edited, and left and opened again from the tabs row, each keeping its own undo steps and playhead.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/timelines.h"
#include "support/app_on_project.h"

namespace timeline_tracks_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using kavro_editor::ui::a11y::Node;
using Kind = TrackId::Kind;

namespace {

// The fixture project with picture layers on two lanes, the upper one twice.
struct Tracks : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        // Opening the trip asserts inside a helper, and a fatal failure there ends only the
        // helper. This wrapper stops SetUp too, before state is used.
        ASSERT_NO_FATAL_FAILURE(open_trip());
        auto s = state->snapshot();
        // layers() reads this as A@0, B@1, C@1. Lanes count from 0 but row names from 1, so lane 1
        // is the row "Track Overlay 2".
        s.overlays = {support::missing_picture("A", 0, 0.5, 2.5), support::missing_picture("B", 1, 3, 5),
                      support::missing_picture("C", 1, 6, 7)};
        state->apply(s);
        // Nodes describe what was drawn, so frames must run before a test can look up the new
        // rows.
        frame();
        frame();
    }

    // Gives the last node of that label as of the latest drawn frame, or null when there is none.
    // Look it up again after a frame instead of keeping the pointer.
    [[nodiscard]] const Node* node(std::string_view label) const { return support::last_node(app->a11y(), label); }
    // Clicks the node's centre, then draws two frames so that the next lookup sees the result. A
    // missing node ends only this helper, with the failure recorded; the calling test goes on.
    void click_node(std::string_view label) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
        frame();
    }
    // Clicks the options button on the head of the row named `row` ("Track Overlay 2").
    void open_options(std::string_view row) {
        const Node* head = node(row);
        ASSERT_NE(head, nullptr) << "no head " << row;
        for (const auto& n : app->a11y().nodes()) {
            const float y = n.bounds.center_y();
            // The rows' buttons share one label, so the row is told by height: the button's centre
            // must lie between the top and bottom of the head. With a head from 40 to 70, a button
            // centred at 55 matches and one at 85 does not.
            if (n.label == "Track options" && y > head->bounds.min_y && y < head->bounds.max_y) {
                window.click(drive, n.bounds.center_x(), y);
                frame();
                frame();
                // Leaves at once because the frames just drawn may have rebuilt the node list this
                // loop walks.
                return;
            }
        }
        FAIL() << "no options button on " << row;
    }
    [[nodiscard]] bool toasted(std::string_view text) const {
        return std::any_of(app->toasts().begin(), app->toasts().end(), [&](const auto& t) { return t.text == text; });
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    // Writes each layer as id@lane in document order, so one comparison checks which layers are
    // left, their order and their lanes.
    [[nodiscard]] std::vector<std::string> layers() const {
        std::vector<std::string> out;
        for (const auto& o : state->doc.overlays) {
            out.push_back(o.id + "@" + std::to_string(o.lane));
        }
        return out;
    }
    void escape() {
        window.press_combo(drive, "Escape");
        frame();
    }
};

}  // namespace

TEST(TrackSizes, ADeletedLaneTakesItsSizeAndTheLanesAboveMoveDown) {
    // Deleting lane 2 drops "ov2" and also "ov02", whose number is 2 as well. "ov3" becomes "ov2",
    // and "ov04" is read as 4 and written back as "ov3". "ov1" lies below and stays, as do "ovx1"
    // and "ov1a", which have no plain number after the prefix, and the keys of other prefixes.
    const std::map<std::string, std::string> sizes = {{"ovx1", "tall"},     {"ov1a", "tall"}, {"ov1", "short"},
                                                      {"captions", "tall"}, {"ov2", "tall"},  {"ov02", "short"},
                                                      {"ov3", "short"},     {"ov04", "tall"}, {"mu3", "tall"}};
    const std::map<std::string, std::string> after = {{"ovx1", "tall"},     {"ov1a", "tall"}, {"ov1", "short"},
                                                      {"captions", "tall"}, {"ov2", "short"}, {"ov3", "tall"},
                                                      {"mu3", "tall"}};
    EXPECT_EQ(timeline::heads::sizes_after_delete(sizes, "ov", 2), after);
}

// The upper layer lane's popup asks first: Cancel and Escape keep it, Delete takes it with its two layers as one step,
// and undo brings them back.
TEST_F(Tracks, DeletingATrackAsksFirstAndIsOneStep) {
    // "ov1" is the lane about to be deleted, counted from 0, so its entry must be gone once the
    // deletion goes through.
    state->lane_sizes = {{"ov1", "tall"}};
    const auto before = layers();
    const std::size_t was = steps();
    for (const char* keep : {"Cancel", "Escape"}) {
        SCOPED_TRACE(keep);
        open_options("Track Overlay 2");
        ASSERT_NE(node("Row height"), nullptr) << "the row's popup";
        click_node("Delete track");
        ASSERT_NE(node("Delete this track?"), nullptr) << "the confirmation";
        EXPECT_NE(node("Its 2 clips go with it. Undo brings them back."), nullptr);
        if (std::string_view(keep) == "Cancel") {
            click_node("Cancel");
        } else {
            escape();
        }
        EXPECT_EQ(node("Delete this track?"), nullptr);
        // Backing out must leave both the layers and the history alone, so the second pass and the
        // real deletion start from the same state.
        EXPECT_EQ(layers(), before);
        EXPECT_EQ(steps(), was);
    }
    open_options("Track Overlay 2");
    click_node("Delete track");
    click_node("Delete");
    // Only the layer on the lane below survives, and it keeps lane 0. Both clips and the track go
    // in a single step, so one undo is enough further down.
    EXPECT_EQ(layers(), (std::vector<std::string>{"A@0"}));
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Deleted a track and its 2 clips");
    EXPECT_TRUE(state->lane_sizes.empty()) << "the deleted lane's size went with it";
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(layers(), before);
}

TEST_F(Tracks, ALockedOrEmptyRowOffersNoDeletion) {
    // The lock is switched on the state directly, so a frame has to be drawn before the popup can
    // show the item as disabled.
    state->toggle_track(TrackSwitch::Lock, TrackId{Kind::Overlay, 1});
    frame();
    open_options("Track Overlay 2");
    click_node("Delete track");
    EXPECT_EQ(node("Delete this track?"), nullptr) << "a locked row's deletion is disabled";
    EXPECT_EQ(layers().size(), 3U);
}

// A second timeline made from the main track's popup opens empty; an edit on it is its own, and the tabs row
// switches back and forth, each timeline with its own undo steps and playhead.
TEST_F(Tracks, TimelinesKeepTheirOwnUndoAndPlayhead) {
    // Counted before the split, which turns one cut into two; coming back to this timeline later
    // must therefore find one more than this.
    const auto first_items = state->doc.project.items.size();
    state->seek(2);
    ASSERT_TRUE(state->split_at_playhead());
    // Taken after the split, so it includes that step and can be compared when this timeline is
    // opened again.
    const std::size_t first_steps = steps();
    EXPECT_EQ(node("Timeline: Timeline 1"), nullptr) << "one timeline shows no tabs";

    bool opened = false;
    // Takes the first node of this label, where node() would give the last. Frames are drawn only
    // after the loop, so the list does not change while it is walked.
    for (const auto& n : app->a11y().nodes()) {
        if (n.label == "Main track options") {
            window.click(drive, n.bounds.center_x(), n.bounds.center_y());
            opened = true;
            break;
        }
    }
    ASSERT_TRUE(opened);
    frame();
    frame();
    click_node("New timeline");
    EXPECT_EQ(timelines::count(*state), 2U);
    EXPECT_TRUE(state->doc.project.items.empty()) << "the new timeline starts empty";
    EXPECT_EQ(steps(), 0U) << "with its own, empty history";
    ASSERT_NE(node("Timeline: Timeline 1"), nullptr) << "the tabs row shows both";
    ASSERT_NE(node("Timeline: Timeline 2"), nullptr);
    EXPECT_TRUE(toasted("Timeline 2 \u2014 a new timeline"));

    // Puts this timeline's playhead somewhere other than 2, so finding 2 again on the first one
    // shows that each playhead is kept apart.
    state->seek(0);
    // The edit function gets a snapshot by value and returns the changed one, which is recorded as
    // one step under the label.
    state->edit({.label = "Added a marker"}, [](Snapshot s) {
        kavro_core::edits::markers::Marker m;
        m.id = "m1";
        m.time = 0;
        s.markers.push_back(m);
        return s;
    });
    EXPECT_EQ(steps(), 1U);

    click_node("Timeline: Timeline 1");
    EXPECT_EQ(state->doc.project.items.size(), first_items + 1) << "the split cut is back";
    EXPECT_EQ(steps(), first_steps) << "and its undo steps";
    EXPECT_DOUBLE_EQ(state->playhead, 2) << "and its playhead";
    EXPECT_TRUE(state->doc.markers.empty()) << "the other timeline's marker stays there";

    click_node("Timeline: Timeline 2");
    // The marker and its step were kept while the other timeline was open, so the undo below has
    // exactly that step to take back.
    EXPECT_EQ(state->doc.markers.size(), 1U);
    EXPECT_EQ(steps(), 1U);
    ASSERT_TRUE(state->undo());
    EXPECT_TRUE(state->doc.markers.empty()) << "undo works on the open timeline's own steps";
}

TEST_F(Tracks, TheTabMenuRenamesPinsAndDeletesATimeline) {
    const auto items = state->doc.project.items;
    // The copy is opened as it is made. The timeline it came from is "t1" and the copy "t2", the
    // ids used further down.
    ASSERT_TRUE(timelines::add(*state, state->timelines_parts(), timelines::Copy::Yes));
    frame();
    frame();
    EXPECT_EQ(timelines::open_name(*state), "Timeline 1 copy");
    EXPECT_EQ(state->doc.project.items, items) << "a copy holds what the timeline held";
    const Node* tab = node("Timeline: Timeline 1");
    ASSERT_NE(tab, nullptr);
    window.move_pointer(tab->bounds.center_x(), tab->bounds.center_y());
    frame();
    // Button 1 opens the tab's menu. Press and release each get a frame of their own, and one more
    // is drawn before "Pin" is looked up.
    window.set_button(1, true);
    frame();
    window.set_button(1, false);
    frame();
    frame();
    click_node("Pin");
    EXPECT_TRUE(timelines::list(*state)[0].meta.pinned);

    // A double click on a tab types its name; Enter keeps what was typed.
    const Node* copy = node("Timeline: Timeline 1 copy");
    ASSERT_NE(copy, nullptr);
    window.double_click(drive, copy->bounds.center_x(), copy->bounds.center_y());
    frame();
    frame();
    ASSERT_TRUE(state->timelines_ui.rename.has_value());
    ASSERT_NE(node("Timeline name"), nullptr);
    // The typed word replaces the old name instead of being added to it, as the check for plain
    // "Outro" below shows.
    window.type_text(drive, "Outro");
    frame();
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    frame();
    frame();
    EXPECT_FALSE(state->timelines_ui.rename.has_value());
    EXPECT_EQ(timelines::open_name(*state), "Outro");
    // Gives the copy its first name back, because the toast at the end of the test quotes it.
    ASSERT_TRUE(timelines::rename(*state, "t2", "Timeline 1 copy"));
    // Spaces around a name are cut, so "  Intro  " is stored as "Intro". The blank name on the
    // next line has nothing left after that, is refused, and "Intro" stays.
    EXPECT_TRUE(timelines::rename(*state, "t1", "  Intro  "));
    EXPECT_FALSE(timelines::rename(*state, "t1", "   ")) << "an empty name is refused";
    EXPECT_EQ(timelines::list(*state)[0].meta.name, "Intro");

    // Setting the id asks for the confirmation directly, without going through the tab menu; the
    // next frame draws the dialog.
    state->timelines_ui.delete_ask = "t2";
    frame();
    ASSERT_NE(node("Delete timeline?"), nullptr);
    escape();
    EXPECT_EQ(timelines::count(*state), 2U) << "Escape keeps it";
    state->timelines_ui.delete_ask = "t2";
    frame();
    click_node("Delete");
    EXPECT_EQ(timelines::count(*state), 1U);
    // With a single timeline left there is no open name to give, so what remains is checked
    // through the list.
    EXPECT_EQ(timelines::open_name(*state), std::nullopt);
    EXPECT_EQ(timelines::list(*state)[0].meta.name, "Intro") << "the timeline after it opens in its place";
    EXPECT_TRUE(toasted("Deleted Timeline 1 copy"));
}

}  // namespace timeline_tracks_gui_test

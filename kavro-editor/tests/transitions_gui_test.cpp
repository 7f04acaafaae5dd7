// Transitions between cuts through real frames: the "+" at a cut point, a transition dragged onto a cut point, the
// cut point's menu spreading one transition, and the changes of type, length and removal, each one undo step.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "../../kavro-core/tests/support/clips.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/details/lab_controls.h"
#include "kavro_editor/editor/effects/previews.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/transition_previews.h"
#include "kavro_editor/editor/transitions.h"
#include "kavro_editor/editor/transitions_tab.h"
#include "kavro_media/picture.h"
#include "kavro_render/lab/library.h"
#include "kavro_text/live.h"
#include "support/app_on_project.h"
#include "support/dejavu_book.h"
#include "support/editor_gui.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace transitions_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using kavro_editor::ui::a11y::Role;
namespace clips = kavro_core::test_clips;
namespace tr = kavro_core::edits::transitions;

namespace {

// Three cuts of the fixture's first clip, 0–4, 4–7 and 7–10 s; the first two say one script line, the last the next.
struct TransitionsGui : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        auto s = state->snapshot();
        auto a = s.items[0];
        auto b = a, c = a;
        a.start = 0, a.end = 4;
        b.start = 4, b.end = 7;
        c.start = 7, c.end = 10;
        a.edit_shot().phrase_index = 0, b.edit_shot().phrase_index = 0, c.edit_shot().phrase_index = 1;
        s.items = clips::track({a, b, c});
        state->apply(s);
        state->editing.snapping = false;
        frame();
        frame();
        ASSERT_TRUE(preview_settled());
    }

    [[nodiscard]] const timeline::View::Last& last() const { return *state->timeline_view.last; }
    [[nodiscard]] float x_at(double t) const { return static_cast<float>(last().origin.first + 16 + t * state->zoom); }
    // The middle of the band the "+" buttons sit in, at the bottom of the main track.
    [[nodiscard]] float button_y() const {
        const auto& main = last().layout.main;
        return static_cast<float>(last().origin.second + main.top + main.height - 13);
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    [[nodiscard]] std::optional<tr::CutTransition> at(std::size_t i) const {
        return tr::CutTransition::of(state->doc.project.items[i]);
    }
    [[nodiscard]] const kavro_editor::ui::a11y::Node* node(std::string_view label) const {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label) {
                return &n;
            }
        }
        return nullptr;
    }
    // The pointer rests on a tile, which shows its "+" (labelled `plus`), and clicks that.
    void use_tile(const kavro_editor::ui::a11y::Node& tile, std::string_view plus) {
        window.move_pointer(tile.bounds.center_x(), tile.bounds.center_y());
        frame();
        const auto* add = node(plus);
        ASSERT_NE(add, nullptr);
        window.click(drive, add->bounds.center_x(), add->bounds.center_y());
        frame();
    }
};

}  // namespace

TEST_F(TransitionsGui, ThePlusAtACutPointAddsTheDefaultTransitionAsOneStep) {
    window.move_pointer(x_at(4), button_y());
    frame();
    frame();
    const auto* plus = node("Cut point 1 → 2: add a transition");
    ASSERT_NE(plus, nullptr) << "the pointer near the cut point shows its button";
    const std::size_t before = steps();
    window.click(drive, plus->bounds.center_x(), plus->bounds.center_y());
    frame();
    EXPECT_EQ(at(1), tr::CutTransition::make("dissolve", 0.5));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Dissolve on cut point 1 → 2");
    EXPECT_EQ(state->editing.pick.transition, 1U);
    // The picture around the cut plays: from a second before it to a second after.
    EXPECT_TRUE(state->playing);
    EXPECT_NEAR(state->playhead, 3, 0.1);
    EXPECT_EQ(state->stop_at, std::optional<double>(5));
    state->stop();
    // Clicking the cut point's mark again picks it and adds nothing.
    frame();
    EXPECT_NE(node("Cut point 1 → 2: Dissolve, 0.5 s"), nullptr);
    EXPECT_EQ(state->undo(), "Dissolve on cut point 1 → 2");
    EXPECT_EQ(at(1), std::nullopt);
}

TEST_F(TransitionsGui, ADraggedTransitionLandsOnTheCutPointUnderThePointer) {
    auto drag = [&](const char* id, double t, float y) {
        // The pointer rests where the drag starts for a frame: a press is seen only where a frame saw the pointer.
        window.move_pointer(x_at(2), 40);
        frame();
        window.set_button(0, true);
        state->transition_drag = TransitionDrag{id};
        frame();
        window.move_pointer(x_at(t), y);
        frame();
        frame();
        window.set_button(0, false);
        frame();
        EXPECT_FALSE(state->transition_drag);
    };
    struct Case {
        const char* id;
        double t;
        std::size_t cut;
        double length;  // its own on a cut point without one, else the one it had
        const char* label;
    };
    const Case cases[] = {
        {"fadeBlack", 7.1, 2, 0.6, "Fade through black on cut point 2 → 3"},
        {"whipPan", 3.8, 1, 0.4, "Whip pan on cut point 1 → 2"},
        {"whipPan", 6.9, 2, 0.6, "Whip pan on cut point 2 → 3 (was Fade through black)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t before = steps();
        drag(c.id, c.t, button_y());
        EXPECT_EQ(at(c.cut), tr::CutTransition::make(c.id, c.length));
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(state->editing.history.undo_steps().back().label, c.label);
        EXPECT_EQ(state->editing.pick.transition, c.cut);
        // The landed transition plays around its cut.
        const double cut = state->doc.project.items[c.cut].start;
        EXPECT_TRUE(state->playing);
        EXPECT_NEAR(state->playhead, cut - 1, 0.1);
        EXPECT_EQ(state->stop_at, std::optional<double>(cut + 1));
        state->stop();
    }
    // Released away from the timeline, a drag lands nowhere.
    const std::size_t before = steps();
    drag("spin", 4, 40);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(at(1)->type, "whipPan");
}

TEST_F(TransitionsGui, TheCutPointMenuSpreadsItsTransitionAsOneStep) {
    ASSERT_TRUE(state->apply_transition_tile(1, "slideLeft"));
    ASSERT_TRUE(state->change_transition_length(1.3, 1));
    frame();
    const std::size_t before = steps();
    window.press_combo(drive, "Shift+F10");
    frame();
    ASSERT_TRUE(state->open_menu);
    ASSERT_EQ(state->open_menu->target.kind, menus::MenuTarget::Kind::Transition);
    const auto* row = node("Apply to all");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->enabled);
    window.move_pointer(row->bounds.center_x(), row->bounds.center_y());
    frame();
    row = node("Apply to all");
    window.click(drive, row->bounds.center_x(), row->bounds.center_y());
    frame();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Slide left (1.3 s) on all 2 cut points");
    EXPECT_EQ(at(2), tr::CutTransition::make("slideLeft", 1.3));
    state->undo();
    EXPECT_EQ(at(2), std::nullopt);
    // Between lines: the cut that starts the next script line gets it.
    ASSERT_TRUE(state->change_transition_length(0.7, 1));
    ASSERT_TRUE(state->apply_transition_at_line_starts(1));
    EXPECT_EQ(at(2), tr::CutTransition::make("slideLeft", 0.7));
    EXPECT_FALSE(state->apply_transition_at_line_starts(1)) << "once there, nothing changes";
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Slide left (0.7 s) between all lines");
}

TEST_F(TransitionsGui, TypeLengthAndRemovalAreOneStepEachAndHoldTheLimits) {
    ASSERT_TRUE(state->apply_transition_tile(2, "dissolve"));
    const std::size_t before = steps();
    EXPECT_TRUE(state->change_transition_type(2, "circleOpen"));
    EXPECT_FALSE(state->change_transition_type(2, "circleOpen")) << "the same type changes nothing";
    EXPECT_FALSE(state->change_transition_type(1, "spin")) << "a cut point without a transition";
    EXPECT_EQ(at(2), tr::CutTransition::make("circleOpen", 0.5));
    EXPECT_TRUE(state->change_transition_length(9, 2));
    EXPECT_EQ(at(2)->length, 5) << "stored lengths stop at 5 s";
    EXPECT_EQ(steps(), before + 2);
    // A 5 s transition between a 4 s and a 3 s cut draws over the shorter one's frames only.
    const auto window_of = state->doc.windows.find(2);
    ASSERT_TRUE(window_of);
    EXPECT_EQ(window_of->frames, 90);
    // Transitions on both cut points of the 3 s cut, each as long as it allows, do not overlap.
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    ASSERT_TRUE(state->change_transition_length(5, 1));
    const auto one = state->doc.windows.find(1), two = state->doc.windows.find(2);
    ASSERT_TRUE(one && two);
    EXPECT_LE(one->end, two->first) << "the windows of neighbouring cut points never overlap";
    EXPECT_FALSE(state->apply_transition_tile(0, "dissolve")) << "the first cut has no cut point before it";
    EXPECT_TRUE(state->remove_transition(2));
    EXPECT_EQ(at(2), std::nullopt);
    EXPECT_EQ(steps(), before + 5);
}

// The details panel of a picked transition: its type buttons and its removal, each one step.
TEST_F(TransitionsGui, ThePanelOfAPickedTransitionChangesItsTypeAndRemovesIt) {
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    frame();
    frame();
    ASSERT_NE(node("Cut point 1 → 2"), nullptr) << "the panel names its cut point";
    const std::size_t before = steps();
    auto press = [&](std::string_view label) {
        const kavro_editor::ui::a11y::Node* b = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == Role::Button) b = &n;
        }
        ASSERT_NE(b, nullptr) << label;
        window.click(drive, b->bounds.center_x(), b->bounds.center_y());
        frame();
        frame();
    };
    // The type is chosen from the "Name" drop-down, which lists every transition by group.
    press("Name");
    EXPECT_NE(node("Camera"), nullptr) << "a group's heading";
    press("Zoom in");
    EXPECT_EQ(at(1), tr::CutTransition::make("zoomIn", 0.5));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Zoom in on cut point 1 → 2 (was Dissolve)");
    press("Apply to all");
    EXPECT_EQ(at(2), tr::CutTransition::make("zoomIn", 0.5));
    EXPECT_EQ(steps(), before + 2);
    press("Remove");
    EXPECT_EQ(at(1), std::nullopt);
    EXPECT_EQ(steps(), before + 3);
}

// A transition type this version does not know (from a newer version or a damaged file) is kept on its cut point:
// its page says the cut plays without it, no window is made for it, and the player still draws the cut.
TEST_F(TransitionsGui, AnUnknownTransitionFromTheFileIsKeptAndSaidOnItsPage) {
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    auto s = state->snapshot();
    s.items.edit(1).extra["transitionIn"] = kavro_core::json::Object{{"type", "wobbleSpin"}, {"duration", 0.5}};
    state->apply(s);
    frame();
    frame();
    EXPECT_NE(node(fmt::format("“{}” isn’t a transition this version knows, so the cut plays without it.",
                               transitions::name_of("wobbleSpin"))),
              nullptr);
    ASSERT_TRUE(at(1));
    EXPECT_EQ(at(1)->type, "wobbleSpin") << "kept as it was";
    EXPECT_FALSE(state->doc.windows.find(1)) << "no window: a straight cut";
    state->seek(4);
    frame();
    EXPECT_TRUE(preview_settled()) << "the frame at the cut draws";
}

// The page's length controls step by a tenth within 0.2 to 5 s and go back to the type's own length; a length the
// neighbouring cuts cannot hold is said, with what plays; a cut point without a transition offers the default one.
TEST_F(TransitionsGui, ThePanelStepsTheLengthSaysWhatPlaysAndAddsTheDefault) {
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    frame();
    frame();
    auto button = [&](std::string_view label) -> const kavro_editor::ui::a11y::Node* {
        for (const auto& n : app->a11y().nodes())
            if (n.label == label && n.role == Role::Button) return &n;
        return nullptr;
    };
    auto press = [&](std::string_view label) {
        const auto* b = button(label);
        ASSERT_NE(b, nullptr) << label;
        window.click(drive, b->bounds.center_x(), b->bounds.center_y());
        frame();
        frame();
    };
    ASSERT_NE(button("Back to 0.5 s"), nullptr);
    EXPECT_FALSE(button("Back to 0.5 s")->enabled) << "the length is the type's own";
    const std::size_t before = steps();
    press("Longer");
    EXPECT_DOUBLE_EQ(at(1)->length, 0.6);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(button("Back to 0.5 s")->enabled);
    press("Back to 0.5 s");
    EXPECT_DOUBLE_EQ(at(1)->length, 0.5);
    ASSERT_TRUE(state->change_transition_length(0.2, 1));
    frame();
    EXPECT_FALSE(button("Shorter")->enabled);
    // 5 s between a 4 s cut and a 3 s one: 90 frames play.
    ASSERT_TRUE(state->change_transition_length(5, 1));
    frame();
    EXPECT_FALSE(button("Longer")->enabled);
    EXPECT_TRUE(button("Shorter")->enabled);
    EXPECT_NE(node("Plays for 3.00 s here: the cut after it is only 3.00 s long."), nullptr);
    EXPECT_NE(node("Dissolve \u00b7 3.00 s"), nullptr);

    edit::Pick cut_point;
    cut_point.transition = 2;
    state->editing.pick = cut_point;
    frame();
    frame();
    ASSERT_NE(node("Cut point 2 \u2192 3"), nullptr);
    const std::size_t now = steps();
    press("Add Dissolve");
    EXPECT_EQ(at(2), tr::CutTransition::make("dissolve", 0.5));
    EXPECT_EQ(steps(), now + 1);
}

// A length off the frame grid plays whole, as the frames it comes to: 0.6 s at 24 fps is 14 frames, and the page says
// no cut holds it back (the cut after it is 3.04 s long), as it says nothing of 1 s there; a length the cut does hold
// back is still said.
TEST_F(TransitionsGui, ALengthOffTheFrameGridIsNotSaidToBeCutShort) {
    auto s = state->snapshot();
    s.frame.frame_rate = 24;
    auto items = s.items;
    auto b = items[1], c = items[2];
    b.start = 4, b.end = 7.04;
    c.start = 7.04, c.end = 10;
    s.items = clips::track({items[0], b, c});
    state->apply(s);
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    const auto cut_short = [&] {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with("Plays for")) {
                return std::optional<std::string>(n.label);
            }
        }
        return std::optional<std::string>();
    };
    // The Duration row gives the same length as the caption under the preview: the frames it plays.
    struct Case {
        double length;
        const char* slider;
        const char* shown;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {0.6, "0.58", "Dissolve \u00b7 0.58 s", std::nullopt},
        {1.0, "1.00", "Dissolve \u00b7 1.00 s", std::nullopt},
        {0.7, "0.71", "Dissolve \u00b7 0.71 s", std::nullopt},
        {5.0, "5.00", "Dissolve \u00b7 3.04 s", "Plays for 3.04 s here: the cut after it is only 3.04 s long."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        ASSERT_TRUE(state->change_transition_length(k.length, 1));
        frame();
        frame();
        EXPECT_NE(node(k.shown), nullptr);
        EXPECT_NE(node(k.slider), nullptr) << "the Duration row shows the length it plays";
        EXPECT_EQ(cut_short(), k.note);
    }
}

// Details' "Add Dissolve" on a cut point beside a black gap puts nothing there, and says why in the window, in the
// words MCP gives.
TEST_F(TransitionsGui, AddingATransitionBesideAGapSaysWhy) {
    auto s = state->snapshot();
    auto items = s.items;
    s.items = clips::track({items[0], clips::gap(4, 7), items[2]});
    state->apply(s);
    edit::Pick cut_point;
    cut_point.transition = 2;
    state->editing.pick = cut_point;
    frame();
    frame();
    const auto* add = node("Add Dissolve");
    ASSERT_NE(add, nullptr);
    const std::size_t now = steps();
    const std::uint64_t said = state->said.count;
    window.click(drive, add->bounds.center_x(), add->bounds.center_y());
    frame();
    frame();
    EXPECT_EQ(steps(), now);
    EXPECT_FALSE(at(2).has_value());
    EXPECT_EQ(state->said.since(said),
              "Cut point 2 \u2192 3 has a black gap on one side (cut 2): a transition goes "
              "between two cuts with pictures \u2014 close the gap first.");
}

// The Transitions tab: its tiles are the catalogue's, the search narrows them, a click tries the tile in the player
// (the project unchanged), its "+" applies it at the cut point the editor aims at and a drag from a tile lands on
// the cut point under the pointer.
TEST_F(TransitionsGui, TheTransitionsTabSearchesAppliesAndDragsItsTiles) {
    state->left_tab = 5;
    frame();
    frame();
    ASSERT_NE(node("Dissolve, 0.5 s"), nullptr);
    ASSERT_NE(node("Fade through black, 0.6 s"), nullptr);
    state->transitions_ui.search = "whip";
    frame();
    EXPECT_EQ(node("Dissolve, 0.5 s"), nullptr);
    const auto* whip = node("Whip pan, 0.4 s");
    ASSERT_NE(whip, nullptr);
    // Nothing picked and the playhead at 6.5 s: the cut point at 7 s is the nearest.
    state->playhead = 6.5;
    const std::size_t before = steps();
    window.click(drive, whip->bounds.center_x(), whip->bounds.center_y());
    frame();
    ASSERT_TRUE(state->transitions_ui.demo);
    EXPECT_EQ(state->transitions_ui.demo->id, "whipPan");
    EXPECT_EQ(at(2), std::nullopt) << "trying a transition changes nothing";
    EXPECT_EQ(steps(), before);
    ASSERT_NO_FATAL_FAILURE(use_tile(*whip, "Use Whip pan"));
    EXPECT_FALSE(state->transitions_ui.demo) << "using a tile ends the preview";
    EXPECT_EQ(at(2), tr::CutTransition::make("whipPan", 0.4));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.pick.transition, 2U);
    EXPECT_TRUE(state->playing) << "the cut at 7 s plays from 6 s to 8 s";
    EXPECT_EQ(state->stop_at, std::optional<double>(8));
    state->stop();

    state->transitions_ui.search = "";
    state->transitions_ui.group = "mask";
    frame();
    EXPECT_EQ(node("Whip pan, 0.4 s"), nullptr) << "a slide is not in the mask group";
    const auto* circle = node("Circle open, 0.6 s");
    ASSERT_NE(circle, nullptr);
    window.move_pointer(circle->bounds.center_x(), circle->bounds.center_y());
    frame();
    window.set_button(0, true);
    frame();
    window.move_pointer(circle->bounds.center_x() + 30, circle->bounds.center_y() + 30);
    frame();
    ASSERT_TRUE(state->transition_drag);
    window.move_pointer(x_at(4.05), button_y());
    frame();
    frame();
    window.set_button(0, false);
    frame();
    EXPECT_EQ(at(1), tr::CutTransition::make("circleOpen", 0.6));
    EXPECT_EQ(steps(), before + 2);
}

// A transition tried in the player plays over the picture and is titled for it; its pass holds side A, runs the
// transition over its length, holds side B and rests; leaving the tab ends it, and nothing is ever written.
TEST_F(TransitionsGui, AClickedTileTriesTheTransitionOverThePictureUntilTheTabIsLeft) {
    state->left_tab = TRANSITIONS_TAB;
    state->transitions_ui.search = "whip";
    frame();
    const auto* whip = node("Whip pan, 0.4 s");
    ASSERT_NE(whip, nullptr);
    const std::size_t before = steps();
    window.click(drive, whip->bounds.center_x(), whip->bounds.center_y());
    frame();
    ASSERT_TRUE(state->transitions_ui.demo);
    EXPECT_DOUBLE_EQ(state->transitions_ui.demo->length, 0.4);
    const auto title = demos::title(state->demo_parts());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->kind, "Transitions");
    EXPECT_EQ(title->name, "Whip pan");
    EXPECT_NE(node("Preview of Whip pan"), nullptr) << "the preview covers the picture";
    EXPECT_TRUE(frames_until([&] { return state->transitions_ui.previews->pending() == 0; }));

    // The pass in seconds: side A held 0.4 s, the transition over 0.4 s, side B held 0.6 s, then over.
    auto demo = *state->transitions_ui.demo;
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        double after_s;
        double time;
        double progress;
    };
    for (const Case& c : std::vector<Case>{{0.2, 0.2, 0}, {0.6, 0.6, 0.5}, {1.0, 1.0, 1}, {1.3, 1.3, 1}, {1.5, 0, 0}}) {
        SCOPED_TRACE(c.after_s);
        demo.started = now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(c.after_s));
        const double t = demo.time(now);
        EXPECT_NEAR(t, c.time, 1e-6);
        EXPECT_NEAR(demo.progress(t), c.progress, 1e-6);
        EXPECT_EQ(demo.started.has_value(), c.time > 0) << "a pass that is over clears its start";
    }

    state->left_tab = 4;
    frame();
    EXPECT_FALSE(state->transitions_ui.demo);
    EXPECT_FALSE(demos::title(state->demo_parts()));
    EXPECT_EQ(steps(), before);
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(at(i), std::nullopt);
}

TEST(TransitionTiles, GroupsAndSearchWords) {
    const auto all = transitions::tiles();
    ASSERT_GE(all.size(), 16u);
    auto names = [&](std::string_view group, std::string_view search) {
        std::vector<std::string> out;
        for (const auto& t : all) {
            if (transitions::shows(t, group, search)) {
                out.push_back(t.id);
            }
        }
        return out;
    };
    struct Case {
        const char* group;
        const char* search;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"trending", "", {"dissolve", "fadeWhite", "zoomIn", "whipPan"}},
        {"camera", "", {"zoomIn", "zoomOut", "spin"}},
        {"all", "WIPE", {"wipeRight", "wipeDown", "softWipe", "circleOpen"}},
        {"all", "slide left", {"slideLeft", "pushLeft"}},  // a push is a kind of slide
        {"all", "push", {"pushLeft", "pushUp"}},
        {"mask", "black", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " / " + c.search);
        EXPECT_EQ(names(c.group, c.search), c.want);
    }
    EXPECT_EQ(transitions::name_of("lab:lab:wave"), "wave");
    EXPECT_EQ(transitions::own_length("fadeBlack"), 0.6);
    EXPECT_EQ(transitions::own_length("lab:unknown"), 0.5);
}

// The tab's tiles get their pictures from the previews' job; the tile under the pointer asks for the pictures of
// its playing preview; a star keeps a favourite, and the Favourites and Recent groups list what was starred and
// used.
TEST_F(TransitionsGui, TilesGetPicturesPlayUnderThePointerAndKeepFavourites) {
    state->left_tab = 5;
    auto& tui = state->transitions_ui;
    auto drawn = [&] {
        (void)frames_until([&] { return tui.previews->pending() == 0; });
        return tui.previews->made();
    };
    frame();
    const std::size_t stills = drawn();
    std::size_t in_sight = 0;
    for (const auto& t : transitions::tiles()) in_sight += node(fmt::format("{}, {:.1f} s", t.name, t.length)) ? 1 : 0;
    EXPECT_GE(in_sight, 6u);
    EXPECT_GE(stills, in_sight) << "the tiles in sight have their pictures";
    EXPECT_FALSE(tui.hovered);

    const auto* dissolve = node("Dissolve, 0.5 s");
    ASSERT_NE(dissolve, nullptr);
    window.move_pointer(dissolve->bounds.center_x(), dissolve->bounds.center_y());
    frame();
    ASSERT_TRUE(tui.hovered);
    EXPECT_EQ(tui.hovered->first, "dissolve");
    EXPECT_EQ(drawn(), stills + 2 * transitions::preview::PREVIEW_FRAMES)
        << "the playing preview's pictures, both ways";

    const auto* star = node("Favourite Dissolve");
    ASSERT_NE(star, nullptr);
    window.click(drive, star->bounds.center_x(), star->bounds.center_y());
    frame();
    EXPECT_EQ(favourites(tui.prefs), std::vector<std::string>{"dissolve"});
    EXPECT_EQ(state->editing.pick.transition, std::nullopt) << "a star click applies nothing";
    EXPECT_NE(node("Unfavourite Dissolve"), nullptr);

    tui.search = "whip";
    state->playhead = 6.5;
    frame();
    const auto* whip = node("Whip pan, 0.4 s");
    ASSERT_NE(whip, nullptr);
    ASSERT_NO_FATAL_FAILURE(use_tile(*whip, "Use Whip pan"));
    EXPECT_EQ(recent(tui.prefs), std::vector<std::string>{"whipPan"});

    tui.search = "";
    tui.group = "mask";
    window.move_pointer(1, 1);
    frame();
    // The chips share one row (other controls of the window have labels such as "New" too).
    const auto* favourites_chip = node("Favourites");
    ASSERT_NE(favourites_chip, nullptr);
    const float chip_y = favourites_chip->bounds.center_y();
    auto chip = [&](std::string_view label) {
        const auto find = [&]() -> const kavro_editor::ui::a11y::Node* {
            for (const auto& n : app->a11y().nodes())
                if (n.label == label && n.role != Role::Label && std::abs(n.bounds.center_y() - chip_y) < 2) return &n;
            return nullptr;
        };
        // The row glides to reveal a newly picked chip: wait until it rests.
        std::optional<kavro_editor::ui::Rect> seen;
        (void)frames_until([&] {
            const auto* c = find();
            const bool resting = c != nullptr && seen == c->bounds;
            if (c != nullptr) seen = c->bounds;
            return resting;
        });
        const auto* c = find();
        ASSERT_NE(c, nullptr) << label;
        window.click(drive, c->bounds.center_x(), c->bounds.center_y());
        frame();
        frame();
    };
    ASSERT_NO_FATAL_FAILURE(chip("Favourites"));
    EXPECT_EQ(tui.chip, 4U);
    EXPECT_FALSE(tui.hovered) << "the pointer left the tiles";
    EXPECT_NE(node("Dissolve, 0.5 s"), nullptr) << "a chip shows its tiles whatever the group";
    EXPECT_EQ(node("Whip pan, 0.4 s"), nullptr);
    ASSERT_NO_FATAL_FAILURE(chip("Recent"));
    EXPECT_EQ(node("Dissolve, 0.5 s"), nullptr);
    EXPECT_NE(node("Whip pan, 0.4 s"), nullptr);
    tui.chip = 3;
    frame();
    EXPECT_NE(node("Whip pan, 0.4 s"), nullptr) << "Used by me: the one transition used on this computer";
    EXPECT_EQ(node("Dissolve, 0.5 s"), nullptr);
    tui.chip = 5;
    frame();
    tui.search = "circle";
    frame();
    EXPECT_NE(node("What you use shows here."), nullptr) << "the chip's line when it shows nothing";
    // The row has scrolled to show Recent, so its first chips are picked as the row's arrow would reveal them.
    tui.chip = 1;
    frame();
    EXPECT_NE(node("Nothing new in the last 7 days."), nullptr) << "no library index: nothing is new";
    tui.chip = 0;
    frame();
    EXPECT_NE(node("Circle open, 0.6 s"), nullptr) << "All: the group again";
}

// The grid's columns: as many 76-point squares as fit, never fewer than two.
TEST(TransitionTiles, GridColumnsShareTheWidth) {
    const struct {
        float width;
        TileGrid grid;
    } cases[] = {{150, {2, 61}}, {356, {4, 78}}, {100, {2, 36}}, {432, {5, 76}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(tile_grid_of(c.width).columns, c.grid.columns);
        EXPECT_NEAR(tile_grid_of(c.width).side, c.grid.side, 1e-4);
    }
}

// Under All the tab is sectioned by group, each under its heading, with no Trending section; the tile of the
// transition at the current cut says "In use"; with one cut a tile's "+" says why it cannot apply.
TEST_F(TransitionsGui, AllIsSectionedByGroupAndTheCurrentTransitionIsInUse) {
    state->left_tab = TRANSITIONS_TAB;
    frame();
    frame();
    for (const char* heading : {"Basic", "Camera", "Blur", "Slide", "Mask"}) {
        const auto shown = std::find_if(app->a11y().nodes().begin(), app->a11y().nodes().end(), [&](const auto& n) {
            return n.label == heading && n.role == Role::Label && n.bounds.min_x > 100;
        });
        EXPECT_NE(shown, app->a11y().nodes().end()) << heading;
    }
    const auto headings = std::count_if(app->a11y().nodes().begin(), app->a11y().nodes().end(), [](const auto& n) {
        return n.label == "Trending" && n.role == Role::Label && n.bounds.min_x > 100;
    });
    EXPECT_EQ(headings, 0) << "All has no Trending section";
    EXPECT_EQ(node("In use"), nullptr);
    state->playhead = 4;
    ASSERT_TRUE(state->apply_transition_tile(1, "zoomIn"));
    state->stop();
    frame();
    const auto* badge = node("In use");
    const auto* zoom = node("Zoom in, 0.5 s");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_TRUE(zoom->bounds.contains(badge->bounds.center_x(), badge->bounds.center_y())) << "on the tile in use";

    auto s = state->snapshot();
    s.items = clips::track({s.items[0]});
    state->apply(s);
    frame();
    const std::size_t before = steps();
    const auto* dissolve = node("Dissolve, 0.5 s");
    ASSERT_NE(dissolve, nullptr);
    ASSERT_NO_FATAL_FAILURE(use_tile(*dissolve, "Use Dissolve"));
    EXPECT_EQ(steps(), before);
    frame();
    const auto toasts = app->toasts();
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const auto& t) {
        return t.text == "A transition goes between two clips \u2014 add another clip to the timeline first.";
    }));
}

TEST(TransitionPreviews, ShotsNameATransitionItsSidesAndAMoment) {
    namespace preview = transitions::preview;
    using preview::Way;
    // Each place that shows a transition has keys of its own, and every picture of a played preview its own key.
    const std::vector<std::string> keys = {preview::still_key("dissolve"),           preview::frame_key("tile", 0),
                                           preview::frame_key("tile", 0, Way::BToA), preview::frame_key("tile", 11),
                                           preview::frame_key("panel", 0),           preview::frame_key("demo", 0)};
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());

    const struct {
        preview::Shot shot;
        double progress;
        Way way;
    } shots[] = {{preview::still_shot("dissolve", {}), kavro_core::transitions::CLASSIC_THUMB, Way::AToB},
                 {preview::frame_shot("lab:wave", {}, 3), 3.5 / 12, Way::AToB},
                 {preview::frame_shot("x", {}, 11), 11.5 / 12, Way::AToB},
                 {preview::frame_shot("x", {}, 2, Way::BToA), 2.5 / 12, Way::BToA},
                 {preview::frame_shot("x", {}, 40), 11.5 / 12, Way::AToB}};
    for (const auto& c : shots) {
        SCOPED_TRACE(c.shot.id);
        EXPECT_DOUBLE_EQ(c.shot.progress, c.progress);
        EXPECT_EQ(c.shot.way, c.way);
        EXPECT_EQ(c.shot.width, effects::PREVIEW_W);
    }

    // Sides are equal by name and picture: the same picture, or pictures of equal size and pixels.
    using Pic = kavro_media::picture::Picture;
    const auto red = std::make_shared<const Pic>(Pic{std::vector<std::uint8_t>(16, 200), 2, 2});
    const auto red_again = std::make_shared<const Pic>(*red);
    const auto green = std::make_shared<const Pic>(Pic{std::vector<std::uint8_t>(16, 90), 2, 2});
    const auto wide = std::make_shared<const Pic>(Pic{std::vector<std::uint8_t>(16, 200), 4, 1});
    const struct {
        preview::Side x, y;
        bool equal;
    } sides[] = {{{"a.png", red}, {"a.png", red}, true},   {{"a.png", red}, {"a.png", red_again}, true},
                 {{"a.png", red}, {"b.png", red}, false},  {{"a.png", red}, {"a.png", green}, false},
                 {{"a.png", red}, {"a.png", wide}, false}, {{"a.png", red}, {"a.png", nullptr}, false}};
    for (const auto& c : sides) EXPECT_EQ(c.x == c.y, c.equal) << c.x.name << " / " << c.y.name;
    EXPECT_NE(preview::still_shot("dissolve", {preview::Side{"a.png", red}, std::nullopt}),
              preview::still_shot("dissolve", {}))
        << "a shot with a cut's picture is another shot";

    // A 0.5 s transition: A for 0.8 s, A to B over 0.5 s, B for 0.8 s, B to A over 0.5 s, every 2.6 s.
    const struct {
        double t;
        preview::Moment moment;
    } moments[] = {{0, {0, Way::AToB}},     {0.79, {0, Way::AToB}}, {0.8, {0, Way::AToB}},  {1.06, {6, Way::AToB}},
                   {1.29, {11, Way::AToB}}, {1.31, {0, Way::BToA}}, {2.09, {0, Way::BToA}}, {2.36, {6, Way::BToA}},
                   {2.59, {11, Way::BToA}}, {2.6, {0, Way::AToB}},  {3.66, {6, Way::AToB}}, {-0.01, {11, Way::BToA}}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.t);
        EXPECT_EQ(preview::moment_at(m.t, 0.5), m.moment);
    }
}

namespace {

// A solid picture of one colour, as a thumbnail comes from the thumbnail store.
std::shared_ptr<const kavro_media::picture::Picture> solid(std::array<std::uint8_t, 3> rgb, std::uint32_t w,
                                                           std::uint32_t h) {
    kavro_media::picture::Picture p{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = rgb[0], p.rgba[i + 1] = rgb[1], p.rgba[i + 2] = rgb[2], p.rgba[i + 3] = 255;
    }
    return std::make_shared<const kavro_media::picture::Picture>(std::move(p));
}

// The mean of each colour of a straight RGBA picture.
std::array<double, 3> mean_rgb(const std::vector<std::uint8_t>& px) {
    std::array<double, 3> sum{};
    for (std::size_t i = 0; i + 3 < px.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum[c] += px[i + c];
    const double n = static_cast<double>(px.size() / 4);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

}  // namespace

// The pictures are the transition's own mix of the two sides: a dissolve starts on side A and ends on side B, a
// fade through black is darker halfway than either end; the cuts' own pictures stand for the cards, at any size.
TEST(TransitionPreviews, PicturesAreTheTransitionsMix) {
    namespace preview = transitions::preview;
    using preview::Way;
    const auto drawer = effects::make_drawer();
    const std::vector<std::uint8_t> a = *preview::side_picture(0);
    const std::vector<std::uint8_t> b = *preview::side_picture(1);
    auto draw = [&](const preview::Shot& shot) { return preview::draw(*drawer, shot); };
    auto distance = [](const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y) {
        double sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i) sum += std::abs(double(x[i]) - double(y[i]));
        return sum / static_cast<double>(x.size());
    };
    auto brightness = [](const std::vector<std::uint8_t>& x) {
        const auto m = mean_rgb(x);
        return (m[0] + m[1] + m[2]) / 3;
    };
    const auto first = draw(preview::frame_shot("dissolve", {}, 0));
    const auto last = draw(preview::frame_shot("dissolve", {}, preview::PREVIEW_FRAMES - 1));
    const auto still = draw(preview::still_shot("dissolve", {}));
    const std::size_t bytes = std::size_t{effects::PREVIEW_W} * effects::PREVIEW_H * 4;
    ASSERT_EQ(first.size(), bytes);
    ASSERT_EQ(last.size(), bytes);
    ASSERT_EQ(still.size(), bytes);
    EXPECT_LT(distance(first, a), 3) << "the start is side A";
    EXPECT_LT(distance(last, b), 6) << "the end is side B";
    EXPECT_GT(distance(still, a), 5);
    EXPECT_GT(distance(still, last), 5) << "the still is a mix of both";
    EXPECT_LT(distance(draw(preview::frame_shot("dissolve", {}, 0, Way::BToA)), b), 3) << "back: the start is B";

    const double half = brightness(draw(preview::frame_shot("fadeBlack", {}, 6)));
    EXPECT_LT(half, brightness(draw(preview::frame_shot("fadeBlack", {}, 0))) / 2);
    EXPECT_LT(half, brightness(draw(preview::frame_shot("fadeBlack", {}, 11))) / 2);

    // The cuts' pictures: a red cut before the cut point, a green one after, of another shape than the preview.
    const preview::Sides cuts{preview::Side{"red.png", solid({220, 30, 30}, 40, 40)},
                              preview::Side{"green.png", solid({30, 200, 40}, 157, 88)}};
    struct Case {
        const char* what;
        preview::Shot shot;
        std::array<double, 3> rgb;
    };
    auto sized = [](preview::Shot shot, std::uint32_t w, std::uint32_t h) {
        shot.width = w, shot.height = h;
        return shot;
    };
    const Case cases[] = {
        {"starts on the cut before", preview::frame_shot("dissolve", cuts, 0), {220, 30, 30}},
        {"ends on the cut after", preview::frame_shot("dissolve", cuts, 11), {30, 200, 40}},
        {"back from the cut after", preview::frame_shot("dissolve", cuts, 0, Way::BToA), {30, 200, 40}},
        {"at the player's size", sized(preview::frame_shot("dissolve", cuts, 11), 480, 270), {30, 200, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto px = draw(c.shot);
        ASSERT_EQ(px.size(), std::size_t{c.shot.width} * c.shot.height * 4);
        const auto m = mean_rgb(px);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(m[ch], c.rgb[ch], 12) << "channel " << ch;
    }
    const auto mixed = mean_rgb(draw(preview::still_shot("dissolve", cuts)));
    EXPECT_GT(mixed[0], 60) << "the still mixes both cuts";
    EXPECT_LT(mixed[0], 190);
    EXPECT_GT(mixed[1], 60);
    EXPECT_LT(mixed[1], 170);
    // A cut without a picture shows its card.
    const auto one = draw(preview::frame_shot("dissolve", {cuts.a, std::nullopt}, 11));
    EXPECT_LT(distance(one, b), 3) << "side B without a picture is the orange card";
}

// The two sides are gradient cards, blue "A" and orange "B", from the top-left corner to the bottom-right one, each
// with its letter in white in the middle once the text world has fonts.
TEST(TransitionPreviews, TheSidesAreCardsLetteredAAndB) {
    namespace preview = transitions::preview;
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld{kavro_text::test::dejavu_book()}));
    struct Case {
        std::size_t side;
        std::array<int, 3> top_left, bottom_right;
    };
    const Case cases[] = {{0, {0x1e, 0x3a, 0x8a}, {0x0f, 0x17, 0x2a}}, {1, {0xb4, 0x53, 0x09}, {0x78, 0x35, 0x0f}}};
    const std::uint32_t w = effects::PREVIEW_W, h = effects::PREVIEW_H;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const auto& px = *preview::side_picture(c.side);
        ASSERT_EQ(px.size(), std::size_t{w} * h * 4);
        const auto at = [&](std::uint32_t x, std::uint32_t y, int ch) {
            return int(px[(std::size_t{y} * w + x) * 4 + ch]);
        };
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(at(0, 0, ch), c.top_left[ch], 3);
            EXPECT_NEAR(at(w - 1, h - 1, ch), c.bottom_right[ch], 3);
        }
        // The letter: the middle rows hold pixels far lighter than the gradient there.
        int lightest = 0;
        for (std::uint32_t y = h / 2 - 8; y < h / 2 + 8; ++y)
            for (std::uint32_t x = w / 2 - 12; x < w / 2 + 12; ++x) lightest = std::max(lightest, at(x, y, 1));
        EXPECT_GT(lightest, 200) << "the white letter";
    }
    kavro_text::live::set_world(nullptr);
}

// One library transition installed as the library's only one while the test runs: its name, display name, shader
// and settings.
struct LabInstalled {
    LabInstalled(const std::string& name, const std::string& title, std::string glsl,
                 std::vector<kavro_core::programs::Param> params = {}) {
        auto imp = std::make_shared<kavro_core::programs::LabImpl>();
        imp->id = name + "@lib1";
        imp->glsl = std::move(glsl);
        imp->parameters = std::move(params);
        auto entry = std::make_shared<kavro_core::programs::LabEntry>();
        entry->id = name;
        entry->name = title;
        entry->imp = imp;
        entry->length = 1;
        kavro_render::lab::LabLibrary held;
        held.transitions.push_back({name, title, entry});
        held.transition_index.emplace(name, 0);
        kavro_render::lab::set_library(std::make_shared<const kavro_render::lab::LabLibrary>(held));
    }
    ~LabInstalled() { kavro_render::lab::set_library(nullptr); }
    LabInstalled(const LabInstalled&) = delete;
    LabInstalled& operator=(const LabInstalled&) = delete;
};

// A preview draws a transition with the settings stored on its cut, so the panel shows what the cut plays; without
// them, the transition's defaults.
TEST(TransitionPreviews, AShotDrawsTheStoredSettings) {
    namespace preview = transitions::preview;
    const auto weight = kavro_core::programs::Param::of(
        kavro_core::json::parse(R"({"key":"weight","label":"Weight","type":"float","min":0,"max":1,"default":0})")
            .value());
    ASSERT_TRUE(weight);
    const LabInstalled installed("lab:weigh", "Weigh",
                                 "uniform float weight; vec4 transition(vec2 uv) { return mix(getFromColor(uv), "
                                 "getToColor(uv), weight); }",
                                 {*weight});
    const auto drawer = effects::make_drawer();
    const auto a = *preview::side_picture(0), b = *preview::side_picture(1);
    auto distance = [](const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y) {
        double sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i) sum += std::abs(double(x[i]) - double(y[i]));
        return sum / static_cast<double>(std::max<std::size_t>(x.size(), 1));
    };
    const auto plain = preview::draw(*drawer, preview::frame_shot("lab:weigh", {}, 6));
    ASSERT_EQ(plain.size(), a.size());
    EXPECT_LT(distance(plain, a), 3) << "by default the weight is 0: side A";
    kavro_core::json::Object stored;
    stored["weight"] = 1.0;
    const auto set = preview::frame_shot("lab:weigh", {}, 6, preview::Way::AToB, stored);
    EXPECT_NE(set, preview::frame_shot("lab:weigh", {}, 6)) << "other settings are another shot";
    EXPECT_LT(distance(preview::draw(*drawer, set), b), 3) << "the stored weight 1: side B";
}

// A library transition whose shader does not compile draws as a dissolve, and the editor says so once however
// often the frame is drawn again.
TEST_F(TransitionsGui, ALibraryShaderThatFailsToCompileIsSaidOnce) {
    (void)kavro_render::lab::take_failed_programs();
    const LabInstalled installed("lab:broken-gui", "Broken wave", "vec4 transition(vec2 uv) { return nonsense(uv); }");
    ASSERT_TRUE(state->apply_transition_tile(1, "lab:broken-gui"));
    auto said = [&] {
        std::size_t n = 0;
        for (const auto& t : app->toasts()) n += t.text.find("shader didn’t compile") != std::string::npos ? 1 : 0;
        return n;
    };
    for (const double t : {3.9, 4.1, 3.95}) {
        SCOPED_TRACE(t);
        state->seek(t);
        ASSERT_TRUE(preview_settled());
        frame();
    }
    EXPECT_EQ(said(), 1U);
}

// A transition's settings change as one step each: a key takes its value in place, a new key follows, a repeated
// merge key folds into the last step, and none clears them all.
TEST_F(TransitionsGui, TransitionSettingsMergeIntoTheStoredOnes) {
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    const auto params = [&] { return at(1)->params.value_or(kavro_core::json::Object{}); };
    const auto object = [](std::string_view text) { return kavro_core::json::parse(text).value().as_object(); };
    struct Case {
        const char* given;  // null: clear
        const char* key;
        const char* stored;
        std::size_t new_steps;
    };
    const Case cases[] = {
        {R"({"angle":30})", nullptr, R"({"angle":30})", 1},
        {R"({"size":2})", nullptr, R"({"angle":30,"size":2})", 1},
        {R"({"angle":45})", "tr-1-angle", R"({"angle":45,"size":2})", 1},
        {R"({"angle":50})", "tr-1-angle", R"({"angle":50,"size":2})", 0},
        {R"({"angle":50})", nullptr, R"({"angle":50,"size":2})", 0},
        {nullptr, nullptr, "{}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "none");
        const std::size_t before = steps();
        const auto given = c.given ? std::optional(object(c.given)) : std::nullopt;
        (void)state->change_transition_params(1, given, c.key ? std::optional<std::string_view>(c.key) : std::nullopt);
        EXPECT_EQ(kavro_core::json::to_text(kavro_core::json::Value(params())), c.stored);
        EXPECT_EQ(steps(), before + c.new_steps);
        EXPECT_EQ(state->editing.history.undo_steps().back().label, "Transition settings at cut point 1 → 2");
    }
    EXPECT_FALSE(at(1)->params) << "no settings are stored as none";
    EXPECT_FALSE(state->change_transition_params(2, object(R"({"angle":1})"), std::nullopt)) << "no transition there";
    EXPECT_FALSE(state->change_transition_params(9, object(R"({"angle":1})"), std::nullopt));
}

TEST(LabControls, WrittenValues) {
    using details::param_colour;
    using details::param_decimals;
    using details::param_number;
    EXPECT_EQ(kavro_core::json::to_text(param_number(3.0)), "3");
    EXPECT_EQ(kavro_core::json::to_text(param_number(2.5)), "2.5");
    EXPECT_EQ(kavro_core::json::to_text(param_number(-0.25)), "-0.25");
    for (const auto& [step, decimals] : {std::pair{0.5, 1}, {0.05, 2}, {2.0, 0}, {1.0, 0}, {0.1, 1}}) {
        EXPECT_EQ(param_decimals(step), decimals) << step;
    }
    EXPECT_EQ(kavro_core::json::to_text(*param_colour("#ff8000")), "[1,0.502,0]");
    EXPECT_FALSE(param_colour("orange"));
}

// A library transition's panel has a row for each of its settings; each change is one step stored on the cut.
TEST_F(TransitionsGui, ALibraryTransitionsSettingsAreRowsOfItsPanel) {
    std::vector<kavro_core::programs::Param> params;
    for (const char* p : {R"({"key":"amount","label":"Amount","type":"float","min":0,"max":50,"default":10})",
                          R"({"key":"soft","label":"Soft edge","type":"bool","default":false})",
                          R"({"key":"shape","label":"Shape","type":"select","default":"circle",)"
                          R"("options":[{"label":"Circle","value":"circle"},{"label":"Square","value":"square"}]})"}) {
        auto param = kavro_core::programs::Param::of(kavro_core::json::parse(p).value());
        ASSERT_TRUE(param) << p;
        params.push_back(*param);
    }
    const LabInstalled installed("lab:rows", "Rows",
                                 "uniform float amount; vec4 transition(vec2 uv) { return mix(getFromColor(uv), "
                                 "getToColor(uv), progress); }",
                                 params);
    ASSERT_TRUE(state->apply_transition_tile(1, "lab:rows"));
    state->stop();
    frame();
    frame();
    ASSERT_NE(node("Amount"), nullptr) << "the number's slider";
    // The control of a label: not its painted text.
    auto press = [&](std::string_view label) {
        const kavro_editor::ui::a11y::Node* b = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role != Role::Label) b = &n;
        }
        ASSERT_NE(b, nullptr) << label;
        window.click(drive, b->bounds.center_x(), b->bounds.center_y());
        frame();
        frame();
    };
    const std::size_t before = steps();
    press("Soft edge");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(kavro_core::json::to_text(kavro_core::json::Value(*at(1)->params)), R"({"soft":true})");
    // The choice is a drop-down: closed it shows the choice's label; its face opens the list of every choice.
    const auto listed = [&](std::string_view label) {
        return std::any_of(app->a11y().nodes().begin(), app->a11y().nodes().end(),
                           [&](const auto& n) { return n.label == label && n.role == Role::Button; });
    };
    EXPECT_NE(node("Circle"), nullptr) << "the default's label on the face";
    EXPECT_FALSE(listed("Square")) << "closed";
    press("Shape");
    EXPECT_TRUE(listed("Circle") && listed("Square")) << "open";
    press("Square");
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(kavro_core::json::to_text(kavro_core::json::Value(*at(1)->params)), R"({"soft":true,"shape":"square"})");
    EXPECT_FALSE(listed("Circle")) << "a choice closes the list";
    press("Shape");
    press("Square");
    EXPECT_EQ(steps(), before + 2) << "choosing the current one writes nothing";
    press("Shape");
    ASSERT_TRUE(listed("Circle"));
    const auto painted = std::find_if(app->a11y().nodes().begin(), app->a11y().nodes().end(),
                                      [](const auto& n) { return n.label == "Shape" && n.role == Role::Label; });
    ASSERT_NE(painted, app->a11y().nodes().end());
    window.click(drive, painted->bounds.center_x(), painted->bounds.center_y());
    frame();
    EXPECT_FALSE(listed("Circle")) << "a press elsewhere closes the list";
    EXPECT_EQ(steps(), before + 2);
    state->undo();
    EXPECT_EQ(kavro_core::json::to_text(kavro_core::json::Value(*at(1)->params)), R"({"soft":true})");
    // A stored value no choice has is shown as it is.
    ASSERT_TRUE(state->change_transition_params(
        1, kavro_core::json::parse(R"({"shape":"hexagon"})").value().as_object(), std::nullopt));
    frame();
    EXPECT_NE(node("hexagon"), nullptr);
}

// The tiles and the transition's panel play between the pictures of the cuts either side of the cut point, once
// their thumbnails are loaded; a cut given another picture is drawn again into the same texture.
TEST_F(TransitionsGui, PreviewsShowTheCutsOwnPictures) {
    namespace preview = transitions::preview;
    const auto thumb = [&](const char* name, std::array<std::uint8_t, 3> rgb) {
        const auto picture = solid(rgb, 64, 36);
        const auto bytes = kavro_media::picture::png(*picture);
        EXPECT_TRUE(bytes.has_value());
        const auto path = data / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        return kavro_core::json::Value(path.string());
    };
    const kavro_core::json::Value red = thumb("red.png", {220, 30, 30}), green = thumb("green.png", {30, 200, 40}),
                                  blue = thumb("blue.png", {30, 40, 220});
    const auto pictures = [&](const kavro_core::json::Value& before, const kavro_core::json::Value& after) {
        auto s = state->snapshot();
        auto a = s.items[0], b = s.items[1], c = s.items[2];
        a.edit_shot().visual.edit().extra.edit()["thumbnailUrl"] = before;
        b.edit_shot().visual.edit().extra.edit()["thumbnailUrl"] = after;
        s.items = clips::track({a, b, c});
        state->apply(s);
    };
    pictures(red, green);
    state->left_tab = TRANSITIONS_TAB;
    auto& tui = state->transitions_ui;
    // The dissolve tile's still as the tab asks for it this frame, once both sides have pictures; its mean colour.
    const auto still = [&]() -> std::optional<std::pair<kavro_os::window::TextureId, std::array<double, 3>>> {
        const auto sides = preview_sides(*state, state->media, 1);
        if (!sides.a || !sides.b) return std::nullopt;
        // The tile's picture is a square of the pixels it covers (one a point here).
        const auto* tile = node("Dissolve, 0.5 s");
        if (tile == nullptr) return std::nullopt;
        auto shot = preview::still_shot("dissolve", sides);
        shot.width = shot.height = static_cast<std::uint32_t>(std::lround(tile->bounds.width()));
        const auto texture = tui.previews->shot(preview::still_key("dissolve"), shot);
        const auto* image = texture ? window.texture_image(texture->id) : nullptr;
        if (image == nullptr) return std::nullopt;
        return std::pair{texture->id, mean_rgb(image->rgba)};
    };
    ASSERT_TRUE(frames_until([&] { return still().has_value(); })) << "the still between the cuts' pictures";
    const auto [texture, mixed] = *still();
    EXPECT_GT(mixed[0], 60) << "red from the cut before";
    EXPECT_GT(mixed[1], 60) << "green from the cut after";
    EXPECT_LT(mixed[2], 60) << "neither card";

    // The cut before gets a blue picture: the same texture is painted again, now from blue to green.
    pictures(blue, green);
    ASSERT_TRUE(frames_until([&] {
        const auto now = still();
        return now && now->second[2] > 100;
    }));
    EXPECT_EQ(still()->first, texture);
    EXPECT_LT(still()->second[0], 60);

    // The panel of a dissolve on that cut point plays from the blue cut to the green one under its own keys.
    ASSERT_TRUE(state->apply_transition_tile(1, "dissolve"));
    const auto panel_start = [&]() -> std::optional<std::array<double, 3>> {
        // The panel's pictures are 240 points wide at 16 : 9 here.
        auto shot = preview::frame_shot("dissolve", preview_sides(*state, state->media, 1), 0);
        shot.width = 240, shot.height = 135;
        const auto texture = tui.previews->shot(preview::frame_key("panel", 0), shot);
        const auto* image = texture ? window.texture_image(texture->id) : nullptr;
        return image != nullptr ? std::optional(mean_rgb(image->rgba)) : std::nullopt;
    };
    ASSERT_TRUE(frames_until([&] { return panel_start().has_value(); }));
    EXPECT_NE(node("Preview of Dissolve"), nullptr);
    EXPECT_GT((*panel_start())[2], 180) << "the played preview starts on the blue cut";
}

// Two cuts of one file whose first three seconds are red and last three blue: the first cut (0–2 s) plays red
// from the file's start, the second (2–4 s) blue from 4 s, so each side has a second of its own colour beyond the
// cut for a transition to draw from.
class TransitionMixGui : public support::EditorGui {
  protected:
    TransitionMixGui() : EditorGui("kavro-transition-mix") {}
    void SetUp() override {
        const std::filesystem::path media = data / "projects" / "p1" / "media";
        std::filesystem::create_directories(media);
        support::ffmpeg(
            media, "clip.mp4",
            {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=3", "-f", "lavfi", "-i",
             "color=c=blue:size=320x180:rate=30:duration=3", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map",
             "[v]", "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", support::clip_project({"", ""}));
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        auto s = state->snapshot();
        s.items.edit(1).edit_shot().video_offset = 4;
        state->apply(s);
    }
    support::Rgb at(double t) {
        state->seek(t);
        settle();
        return preview_rgb(0.5);
    }
};

TEST_F(TransitionMixGui, ThePreviewInTheMiddleOfADissolveShowsBothClipsHalfAndHalf) {
    EXPECT_GT(at(2.05).b, 200) << "without a transition the second cut starts blue at the cut";
    auto s = state->snapshot();
    const auto with = tr::set_transition(s.items, 1, tr::CutTransition::make("dissolve", 1.0));
    ASSERT_TRUE(with);
    s.items = *with;
    state->apply(s);
    const auto window = kavro_core::transitions::transition_window(state->doc.project.items, 1, 30, 4);
    ASSERT_TRUE(window);
    const double first = static_cast<double>(window->first) / 30;
    const double end = static_cast<double>(window->end) / 30;
    ASSERT_LT(first, 2);
    ASSERT_GT(end, 2);
    const support::Rgb before = at(first - 0.2);
    const support::Rgb middle = at((first + end) / 2);
    const support::Rgb after = at(end + 0.2);
    EXPECT_GT(before.r, 200);
    EXPECT_LT(before.b, 40);
    EXPECT_GT(after.b, 200);
    EXPECT_LT(after.r, 40);
    // Half of each side: red and blue near the middle of their full values, no green.
    EXPECT_NEAR(middle.r, before.r / 2, 30) << middle.r << " " << middle.g << " " << middle.b;
    EXPECT_NEAR(middle.b, after.b / 2, 30);
    EXPECT_LT(middle.g, 30);
}

}  // namespace transitions_gui_test

// The timeline's context menu through real frames: a secondary click on each kind of target opens its menu, whose
// rows, shortcuts and reasons are read from the accessibility tree; choosing a row runs it as one undo step.
#include <gtest/gtest.h>

#include "../../kavro-core/tests/support/clips.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "support/app_on_project.h"

namespace menus_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using kavro_core::timeline::geometry::LaneBox;
using kavro_editor::ui::a11y::Node;
using kavro_editor::ui::a11y::Role;
namespace clips = kavro_core::test_clips;
using MK = menus::MenuTarget::Kind;

namespace {

kavro_core::overlays::Overlay picture(std::string id, std::uint64_t lane, double start, double end) {
    auto o = clips::layer(std::move(id), lane, start, end, "");
    o.visual.extra["pexelsId"] = 0;
    o.visual.extra["sourceUrl"] = "media/" + o.id + ".png";
    return o;
}

// The fixture project with its gap kept (magnet off), a transition into the last cut, two layers, a music clip of
// the user's own, an adjustment layer and two markers.
struct MenuGui : support::AppOnProject {
    void SetUp() override {
        support::AppOnProject::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_trip());
        state->editing.magnet = false;
        auto s = state->snapshot();
        auto first = s.items[0];
        auto last = s.items[s.items.size() - 1];
        first.start = 0;
        first.end = 4;
        auto gap = clips::gap(4, 6);
        gap.edit_shot().motion = kavro_core::own_track::neutral_motion();
        last.start = 6;
        last.end = 10;
        last.extra["transitionIn"] = kavro_core::json::Object{{"type", "fade"}, {"duration", 0.5}};
        s.items = clips::track({first, gap, last});
        s.overlays = {picture("L1", 0, 0.5, 2.5), picture("L2", 0, 3, 5)};
        auto song = clips::music_clip("m1", 0, 1, 6, false);
        song.track.source = "file";
        song.track.url = "media/song.mp3";
        s.music = {song};
        s.effects = {clips::effect("fx", 0, 1, 3, kavro_core::effects::LayerKind::Adjust)};
        s.markers = {{"k1", 2, "", {}}, {"k2", 7.5, "", {}}};
        state->apply(s);
        state->editing.snapping = false;
        frame();
        frame();
        // The preview's frame (which says over the picture that the clips' files are missing) arrives from its
        // render thread some frames later; until it has, the frames drawn change under the test.
        ASSERT_TRUE(preview_settled());
    }

    [[nodiscard]] const timeline::View::Last& last() const { return *state->timeline_view.last; }
    [[nodiscard]] float x_at(double t) const { return static_cast<float>(last().origin.first + 16 + t * state->zoom); }
    [[nodiscard]] float y_mid(const LaneBox& box) const {
        return static_cast<float>(last().origin.second + box.top + box.height / 2);
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }

    void right_click_at(float x, float y) {
        window.move_pointer(x, y);
        frame();
        window.set_button(1, true);
        frame();
        window.set_button(1, false);
        frame();
    }

    [[nodiscard]] static bool is_row(const Node& n) {
        return n.role == Role::Button && std::abs(n.bounds.width() - 238) < 0.5f;
    }
    /// The position in the accessibility tree of the row of the open menu or submenu with this label: a button
    /// 238 points wide.
    [[nodiscard]] std::optional<std::size_t> row_at(std::string_view label) const {
        const auto& nodes = app->a11y().nodes();
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].label == label && is_row(nodes[i])) {
                found = i;
            }
        }
        return found;
    }
    [[nodiscard]] const Node* row(std::string_view label) const {
        const auto at = row_at(label);
        return at ? &app->a11y().nodes()[*at] : nullptr;
    }
    /// The texts a row draws after its label, up to the next row and on the row's own line (a notice shown over the
    /// editor meanwhile is no part of it): its shortcut, and its reason when disabled.
    struct Facts {
        bool found = false;
        bool enabled = false;
        std::string keys;
        std::string why;
    };
    [[nodiscard]] Facts facts(std::string_view label) const {
        Facts f;
        const auto at = row_at(label);
        if (!at) {
            return f;
        }
        const auto& nodes = app->a11y().nodes();
        const Node& r = nodes[*at];
        f.found = true;
        f.enabled = r.enabled;
        for (std::size_t i = *at + 1; i < nodes.size() && !is_row(nodes[i]); ++i) {
            const Node& n = nodes[i];
            const float mid = n.bounds.center_y();
            if (n.role != Role::Label || n.label == label || mid < r.bounds.min_y || mid > r.bounds.max_y) {
                continue;
            }
            if (!n.enabled && n.bounds == r.bounds) {
                f.why = n.label;
            } else {
                f.keys = n.label;
            }
        }
        return f;
    }
    void expect_row(std::string_view label, std::string_view keys, std::string_view why) const {
        SCOPED_TRACE(label);
        const Facts f = facts(label);
        ASSERT_TRUE(f.found) << "no row " << label;
        EXPECT_EQ(f.keys, keys);
        EXPECT_EQ(f.why, why);
        EXPECT_EQ(f.enabled, why.empty());
    }
    void hover(std::string_view label) {
        const Node* r = row(label);
        ASSERT_NE(r, nullptr) << label;
        window.move_pointer(r->bounds.center_x(), r->bounds.center_y());
        frame();
        frame();
    }
    /// Chooses a row; the menu closes and the row runs.
    void choose(std::string_view label) {
        const Node* r = row(label);
        ASSERT_NE(r, nullptr) << label;
        // Along the row first, so that passing over other rows does not change the submenu on the way.
        const float x = r->bounds.center_x();
        const float y = r->bounds.center_y();
        window.move_pointer(x, y);
        frame();
        // The record is drawn again every frame: the row is looked up again in the frame just drawn.
        r = row(label);
        ASSERT_NE(r, nullptr) << label;
        window.click(drive, r->bounds.center_x(), r->bounds.center_y());
        frame();
    }
    void escape() {
        window.press_key(drive, kavro_os::window::Headless::Key::Escape);
        frame();
    }
    void open_by_key() {
        window.press_combo(drive, "Shift+F10");
        frame();
    }
};

}  // namespace

TEST_F(MenuGui, ACutsMenuRunsItsRowsAsOneStep) {
    right_click_at(x_at(1), y_mid(last().layout.main));
    ASSERT_TRUE(state->open_menu);
    EXPECT_EQ(state->open_menu->target.kind, MK::Cut);
    expect_row("Copy", "Ctrl+C", "");
    expect_row("Cut", "Ctrl+X", "");
    expect_row("Delete", "Backspace", "");
    expect_row("Auto adjust", "", "");
    expect_row("Deactivate clip", "V", "");
    hover("More clip actions");
    expect_row("Move left", "Alt+←", "This is the first cut");
    expect_row("Paste", "Ctrl+V", "Nothing copied yet");
    hover("Edit");
    expect_row("Freeze frame", "Alt+F", "");

    const std::size_t before = steps();
    choose("Mirror");
    EXPECT_FALSE(state->open_menu) << "a choice closes the menu";
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Flipped cut 1");
}

TEST_F(MenuGui, SeveralCutsAGapAndATransition) {
    const float main = y_mid(last().layout.main);
    window.click(drive, x_at(1), main);
    window.set_modifiers(true, false, false);
    window.click(drive, x_at(8), main);
    window.set_modifiers(false, false, false);
    right_click_at(x_at(8), main);
    EXPECT_EQ(state->open_menu->target.kind, MK::Cuts);
    expect_row("Reset their looks", "", "");
    expect_row("Merge clips", "", "Pick clips side by side \u2014 these have others between them.");
    window.press_key(drive, kavro_os::window::Headless::Key::Escape);
    frame();
    EXPECT_FALSE(state->open_menu) << "Escape closes it";

    right_click_at(x_at(5), main);
    EXPECT_EQ(state->open_menu->target.kind, MK::Cut);
    expect_row("Paste into this gap", "", "Nothing copied yet");
    const std::size_t before = steps();
    choose("Close gap");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->doc.project.items.size(), 2U);

    state->editing.pick = Pick{};
    state->editing.pick.transition = 1;
    open_by_key();
    ASSERT_TRUE(state->open_menu);
    EXPECT_EQ(state->open_menu->target.kind, MK::Transition);
    expect_row("Remove transition", "Backspace", "");
    expect_row("Apply to all", "", "");
    choose("Remove transition");
    EXPECT_FALSE(state->open_menu);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_FALSE(state->doc.project.items[1].extra.contains("transitionIn"));
}

TEST_F(MenuGui, LayersMusicEffectsAndMarkers) {
    right_click_at(x_at(1.5), y_mid(last().layout.overlays[0]));
    EXPECT_EQ(state->open_menu->target.kind, MK::Layer);
    expect_row("Group", "Ctrl+G", "Pick two or more clips on the upper tracks to group them");
    expect_row("Create compound clip", "Alt+G", "Only main-track clips make a compound clip");

    // A disabled row highlights and says why, but a click leaves the menu open.
    choose("Group");
    EXPECT_TRUE(state->open_menu);
    escape();

    right_click_at(x_at(4), y_mid(last().layout.music[0]));
    EXPECT_EQ(state->open_menu->target.kind, MK::Music);
    expect_row("Open file location", "", "");
    hover("Auto mark beats");
    expect_row("Clear beats", "", "This clip has no beats to clear");
    std::size_t before = steps();
    choose("Deactivate clip");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(state->doc.music[0].off);
    escape();

    right_click_at(x_at(2), y_mid(last().layout.effects[0]));
    EXPECT_EQ(state->open_menu->target.kind, MK::Effect);
    expect_row("Copy/paste attributes", "", "Effects and layers have no attributes to copy");

    // A press outside closes the menu without running anything.
    before = steps();
    window.click(drive, x_at(9), y_mid(last().layout.overlays[0]));
    EXPECT_FALSE(state->open_menu);
    EXPECT_EQ(steps(), before);

    right_click_at(x_at(2), last().lanes.min_y + 12);
    EXPECT_EQ(state->open_menu->target.kind, MK::Marker);
    expect_row("Rename", "", "");
    expect_row("Delete all markers", "", "");
    choose("Delete all markers");
    EXPECT_TRUE(state->doc.markers.empty());
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Deleted 2 markers");
}

// "Rename" hands the keyboard to the picked marker's name field: what is typed next names the marker.
TEST_F(MenuGui, TheMarkersRenameTypesIntoItsName) {
    right_click_at(x_at(2), last().lanes.min_y + 12);
    ASSERT_TRUE(state->open_menu);
    ASSERT_EQ(state->open_menu->target.kind, MK::Marker);
    const std::size_t before = steps();
    choose("Rename");
    ASSERT_TRUE(frames_until([&] { return ui::typing_into_field(); }));
    window.type_text(drive, "Intro");
    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    frame();
    EXPECT_EQ(state->marker_name("k1"), "Intro");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(state->details_ui.rename_marker);
}

TEST_F(MenuGui, CaptionsAndTheEmptyTimeline) {
    state->editing.pick = Pick{};
    state->editing.pick.caption_row = 0;
    open_by_key();
    EXPECT_EQ(state->open_menu->target.kind, MK::Caption);
    expect_row("Edit captions", "", "");
    expect_row("Split at playhead", "", "Move the playhead onto this clip first");
    expect_row("Merge with next", "", "This is the last caption");
    window.press_key(drive, kavro_os::window::Headless::Key::Escape);
    frame();

    right_click_at(x_at(9), y_mid(last().layout.overlays[0]));
    ASSERT_TRUE(state->open_menu);
    EXPECT_EQ(state->open_menu->target.kind, MK::Empty);
    expect_row("Close all gaps", "", "");
    expect_row("Select all cuts", "Ctrl+A", "");
    expect_row("Render preview", "", "Not in this build yet");
    const std::size_t before = steps();
    choose("Close all gaps");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Closed every gap")
        << "what lies on the gaps is kept where they closed";
}

}  // namespace menus_gui_test

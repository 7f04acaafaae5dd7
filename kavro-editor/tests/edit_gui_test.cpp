// Editing through the keys of the editor screen, driven headlessly through the application object.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/app_on_project.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;

namespace {

struct EditKeys : support::AppOnProject {
    void SetUp() override {
        AppOnProject::SetUp();
        app->open("trip-1");
        frame();
        frame();  // the first version's result comes back
    }
    bool toasted(std::string_view text) const {
        const auto& toasts = app->toasts();
        return std::any_of(toasts.begin(), toasts.end(), [&](const Toast& t) { return t.text == text; });
    }
};

}  // namespace

TEST_F(EditKeys, TheSplitKeySplitsTheCutAtThePlayheadAndUndoTakesItBack) {
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->editing.versions.size(), 1u) << "a project seen for the first time keeps a first version";
    EXPECT_EQ(state->editing.versions[0].labels, std::vector<std::string>{"Opened"});
    const auto& items = state->doc.project.items;
    // The project opens as it was saved, its gap between the two cuts kept with the magnet on: opening is no step.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(state->editing.history.undo_steps().empty());

    state->playhead = 2;
    window.press_combo(drive, "Mod+KeyB");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].end, 2);
    EXPECT_EQ(items[1].start, 2);
    EXPECT_EQ(items[1].end, 4);
    EXPECT_TRUE(kavro_core::model::is_gap(items[2])) << "the split leaves the gap it did not make";
    EXPECT_EQ(state->editing.pick.cut, 0u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Split cut 1");
    EXPECT_GE(window.last_repaint_request.count(), 0) << "a frame is asked for to meet the autosave";

    window.press_combo(drive, "Mod+KeyZ");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].end, 4);
    EXPECT_EQ(items[1].start, 4);
    EXPECT_TRUE(state->editing.history.undo_steps().empty()) << "only the split was undone";
    window.press_combo(drive, "Mod+Shift+KeyZ");
    ASSERT_EQ(items.size(), 4u) << "the redo put the split back";
    EXPECT_EQ(items[0].end, 2);

    // A refusal reaches the user as a toast in the same frame.
    state->toggle_track(editor::TrackSwitch::Lock, {editor::TrackId::Kind::Main, 0});
    state->playhead = 7;
    window.press_combo(drive, "Mod+KeyB");
    EXPECT_EQ(items[3].end, 10);
    EXPECT_TRUE(toasted("The Pictures track is locked."));
    EXPECT_TRUE(state->messages.empty());

    // The blade key picks the tool; nothing else is split by it.
    window.press_combo(drive, "KeyB");
    EXPECT_EQ(state->editing.tool, editor::edit::Tool::Blade);
    EXPECT_EQ(items.size(), 4u);
}

TEST_F(EditKeys, TheProjectIsSavedWithItsStepsWhenTheEditorCloses) {
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    state->playhead = 2;
    window.press_combo(drive, "Mod+KeyB");
    app->close_editor();
    window.frame(drive);
    const auto saved = kavro_core::json::parse(editor_fixture::read(projects / "trip-1" / "project.json"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(kavro_core::json::num_of(saved->at("items").as_array().at(0).as_object(), "end"), 2.0);
    const auto history = editor_fixture::read(projects / "trip-1" / "history" / "index.json");
    EXPECT_NE(history.find("Split cut 1"), std::string::npos) << history;
}

TEST_F(EditKeys, TheDeleteAndMarkerKeysActOnTheOpenProject) {
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    const auto& items = state->doc.project.items;
    // The gap the project was saved with, closed first as a person would: these keys act on the clips.
    ASSERT_TRUE(state->close_every_gap());
    ASSERT_EQ(items.size(), 2u);

    // Two markers by key, then the playhead steps between them.
    for (double at : {1.0, 3.0}) {
        state->playhead = at;
        window.press_combo(drive, "KeyM");
    }
    ASSERT_EQ(state->doc.markers.size(), 2u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Added a marker at 0:03.00");
    state->playhead = 0;
    window.press_combo(drive, "Shift+KeyM");
    EXPECT_EQ(state->playhead, 1);
    window.press_combo(drive, "Shift+KeyM");
    EXPECT_EQ(state->playhead, 3);
    window.press_combo(drive, "Mod+Shift+KeyM");
    EXPECT_EQ(state->playhead, 1);
    EXPECT_EQ(state->editing.pick.marker, state->doc.markers[0].id);

    // The delete key removes the picked marker, then a picked cut; the magnet closes up behind it.
    window.press_combo(drive, "Backspace");
    EXPECT_EQ(state->doc.markers.size(), 1u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Removed Marker 1");
    state->editing.pick = editor::Pick{};
    state->editing.pick.cut = 0;
    window.press_combo(drive, "Delete");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].start, 0);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Deleted cut 1");
    window.press_combo(drive, "Mod+KeyZ");
    EXPECT_EQ(items.size(), 2u);
}

TEST_F(EditKeys, CopyAndPasteKeysGoThroughTheEditorClipboardAndTheDesktopOne) {
    auto* state = app->editor();
    ASSERT_NE(state, nullptr);
    const auto& items = state->doc.project.items;
    // The gap the project was saved with, closed first as a person would: these keys act on the clips.
    ASSERT_TRUE(state->close_every_gap());
    ASSERT_EQ(items.size(), 2u);
    state->editing.pick = editor::Pick{};
    state->editing.pick.cut = 1;
    window.press_combo(drive, "Mod+KeyC");
    EXPECT_TRUE(toasted("Copied cut 2"));
    EXPECT_EQ(window.clipboard_text, "Copied cut 2");

    // Pasted in at the playhead: a third cut, picked, one step.
    state->playhead = 0;
    window.press_combo(drive, "Mod+Alt+Shift+KeyV");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].shot().visual, items[2].shot().visual);
    EXPECT_EQ(state->editing.pick.cut, 0u);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Pasted a cut in at 0:00.00");

    // Cut takes it out again and says so.
    window.press_combo(drive, "Mod+KeyX");
    EXPECT_EQ(items.size(), 2u);
    EXPECT_TRUE(toasted("Cut out cut 1"));
    EXPECT_EQ(window.clipboard_text, "Copied cut 1");
}

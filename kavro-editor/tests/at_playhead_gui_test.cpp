// What a user adds "at the playhead" through the editor's tabs and keys, with the playhead put between two frame
// times by a press on the ruler: each addition starts on the frame the player shows there, so that the preview
// shows it at once, and not one frame later.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_editor/editor/state.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

constexpr double FPS = 30;

class AtPlayheadGui : public support::EditorGui {
  protected:
    AtPlayheadGui() : EditorGui("kavro-at-playhead", 1900) {}

    // Titles and shapes are drawn by the text engine, which needs its world of fonts.
    void SetUp() override {
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), {})));
        write_red_project("Frames");
        start_app(data / "data");
        app->prefs().kept = "{}";
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    void TearDown() override {
        EditorGui::TearDown();
        kavro_text::live::set_world(nullptr);
    }
    void click(std::string_view label) {
        press(label, Role::Button);
        frames(2);
    }
    // The frame the player shows at the playhead.
    std::int64_t shown_frame() const {
        return kavro_core::frame_grid::player_frame(state->playhead, FPS, state->length());
    }
};

TEST_F(AtPlayheadGui, WhatIsAddedAtThePlayheadStartsOnTheFrameThePlayerShows) {
    struct Case {
        std::string name;
        std::function<void()> add;      // the user's gesture
        std::function<double()> start;  // where what it added starts
        bool drawn;                     // whether it shows in the preview
    };
    const auto last_layer = [this] { return state->doc.overlays.back().start; };
    const Case cases[] = {
        {"a default title from the Text tab's +",
         [&] {
             click("Text");
             hover("Default text");
             click("Add Default text");
         },
         last_layer, true},
        {"a shape from the Stickers tab",
         [&] {
             click("Stickers");
             click("Shapes");
             click("Add Heart at the playhead");
         },
         last_layer, true},
        {"a marker from its key",
         [&] {
             window.press_combo(drive, "KeyM");
             frames(2);
         },
         [this] { return state->doc.markers.back().time; }, false},
    };
    // Past half-way from frame 89 to frame 90 (the clock reads 00:00:02:29), and well past half-way to frame 31.
    for (const double at : {500.0 / 167, 1.026}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << at << " s");
            for (int i = 0; i < 5 && steps() > 0; ++i) (void)state->undo();
            ASSERT_EQ(steps(), 0U);
            frames(2);
            // A press on the ruler scrubs the playhead to the time under the pointer, between two frame times.
            state->scrub_to(at);
            frames(2);
            settle();
            ASSERT_EQ(ink_pixels(), 0) << "nothing over the clip yet";
            const std::size_t before = steps();
            c.add();
            ASSERT_EQ(steps(), before + 1) << toasts();
            const double start = c.start();
            EXPECT_LE(start, state->playhead);
            EXPECT_EQ(kavro_core::frame_grid::frame_index(start, FPS), shown_frame())
                << "starts " << start << " s, on frame " << kavro_core::frame_grid::frame_index(start, FPS);
            if (c.drawn) {
                settle();
                EXPECT_GT(ink_pixels(), 100) << "the preview shows it on the frame the playhead is on";
            }
        }
    }
}

}  // namespace

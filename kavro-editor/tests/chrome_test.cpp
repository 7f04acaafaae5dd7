/*
 * Feeds pointer input to drag areas drawn in a headless window and checks, by its started moves
 * and maximised state, that a drag moves it, a double click toggles zoom and a button over an area
 * keeps its click.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/widgets.h"

using namespace kavro_editor;

TEST(DragArea, DragMovesDoubleClickZoomsPlainClickDoesNothing) {
    kavro_os::window::Headless window(800, 600);
    harness::Scene scene(window);
    scene.install_fonts = false;
    ui::Response top;
    ui::Response side;
    scene.draw = [&](const ui::Ui& ui) {
        top = chrome::drag_area(ui, {0, 0, 800, 28}, "top");
        side = chrome::drag_area(ui, {0, 100, 800, 128}, "side");
    };
    scene.step();
    EXPECT_NE(top.id, side.id);

    window.click(scene, 100, 10);
    EXPECT_EQ(window.moves_started, 0);
    EXPECT_EQ(window.maximised(), std::optional<bool>(false));

    window.double_click(scene, 100, 10);
    EXPECT_EQ(window.maximised(), std::optional<bool>(true));
    window.double_click(scene, 100, 110);
    EXPECT_EQ(window.maximised(), std::optional<bool>(false)) << "the second area toggles back";

    // The press gets a frame before the pointer travels 40 px; the button then stays down for two
    // frames, so a count of 1 also shows that a held drag starts no second move.
    window.move_pointer(100, 10);
    scene.step();
    window.set_button(0, true);
    scene.step();
    window.move_pointer(140, 12);
    scene.step();
    scene.step();
    EXPECT_EQ(window.moves_started, 1);
    window.set_button(0, false);
    scene.step();
}

TEST(DragArea, ControlsDrawnLaterKeepTheirClicks) {
    kavro_os::window::Headless window(800, 600);
    harness::Scene scene(window);
    int clicks = 0;
    scene.draw = [&](const ui::Ui& ui) {
        chrome::drag_area(ui, {0, 0, 800, 64}, "top");
        // Lies wholly inside the 64 px strip, so both cover the clicked point; summing over frames
        // would also expose a click reported twice.
        clicks += widgets::button(ui, scene.palette, {700, 14, 780, 50}, "Share", std::nullopt,
                                  widgets::ButtonKind::Primary, true, true)
                      .clicked;
    };
    scene.step();
    ASSERT_TRUE(scene.click_label("Share"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.moves_started, 0);
}

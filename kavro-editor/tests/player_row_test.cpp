// The transport row's words and rules: the clock, the shuttle badge, the narrow row, the play button, the cut-point
// skips and the full-screen handshake with the window.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_editor/editor/player_row.h"
#include "kavro_os/headless.h"

using namespace edit_fixture;
using player_row::Item;

TEST(PlayerRowClock, ShowsSecondsOrFramesAsAsked) {
    struct Case {
        double t, fps;
        bool frames, drop;
        const char* text;
    };
    const Case cases[] = {
        {59.5, 30, false, false, "0:59.50"},       {3725.25, 30, false, false, "1:02:05.25"},
        {359.996, 30, false, false, "6:00.00"},    {60.1, 29.97, true, true, "00:01:00;03"},
        {60.1, 29.97, true, false, "00:01:00:03"}, {1.5, 25, true, true, "00:00:01:12"},
        {1.5, 0, true, false, "00:00:01:15"},  // no rate counts as 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(player_row::clock(c.t, c.fps, c.frames, c.drop), c.text);
    }
}

TEST(PlayerRowBadge, ShowsOnlyWhileShuttling) {
    EXPECT_EQ(player_row::speed_badge(-4), "◀◀ 4×");
    EXPECT_EQ(player_row::speed_badge(2), "▶▶ 2×");
    EXPECT_EQ(player_row::speed_badge(0.5), "▶▶ 0.5×");
    EXPECT_EQ(player_row::speed_badge(1), "");
    EXPECT_EQ(player_row::speed_badge(0), "");
}

TEST(PlayerRowGroup, ANarrowRowDropsSnapshotFirstAndNeverFullScreen) {
    const std::vector<Item> all{Item::FullScreen, Item::Snapshot, Item::Quality, Item::Ratio, Item::Loop};
    struct Case {
        float clock_end;
        std::vector<Item> kept;
    };
    const Case cases[] = {
        {1000 - 228, all},
        {1000 - 227, {Item::FullScreen, Item::Quality, Item::Ratio, Item::Loop}},
        {1000 - 120, {Item::FullScreen, Item::Ratio, Item::Loop}},
        {1000 - 90, {Item::FullScreen, Item::Ratio}},
        {1000, {Item::FullScreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock_end);
        EXPECT_EQ(player_row::kept_items(1000, c.clock_end, all), c.kept);
    }
}

struct Transport : EditorTest {};

TEST_F(Transport, PlayNearTheEndRestartsFromTheStartAndPauseStopsTheSound) {
    open(cuts({clips::cut(0, 13)}));
    state->seek(12.9995);
    state->shuttle = 4;
    state->stop_at = 12;
    state->play_pause();
    EXPECT_TRUE(state->playing);
    EXPECT_EQ(state->playhead, 0);
    EXPECT_EQ(state->shuttle, 0);
    EXPECT_FALSE(state->stop_at);
    EXPECT_TRUE(state->sound.sounding.load());

    wait(2s);
    state->tick();
    state->play_pause();
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->playhead, 2);
    EXPECT_FALSE(state->sound.sounding.load());
}

TEST_F(Transport, SkipsGoToTheNextCutPointMoreThanHalfAFrameAway) {
    open(cuts({clips::cut(0, 2), clips::cut(2, 5.01)}));  // cut points 0, 2, 5.01 (the end)
    struct Step {
        double from;
        int direction;
        std::optional<double> to;
    };
    const Step steps[] = {
        {0, 1, 2},
        {1.99, 1, 5.01} /* 2 is within half a frame */,
        {2, -1, 0},
        {0, -1, std::nullopt},
        {5.01, 1, std::nullopt},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.from);
        state->seek(s.from);
        EXPECT_EQ(state->jump_cut_point(s.direction), s.to.has_value());
        EXPECT_NEAR(state->playhead, s.to.value_or(s.from), 1e-9);
    }
    state->seek(0);
    state->play();
    ASSERT_TRUE(state->jump_cut_point(1));
    EXPECT_FALSE(state->playing) << "a skip stops play";
}

TEST_F(Transport, FullScreenFollowsTheRequestAndLetsTheWindowLeaveItself) {
    open(cuts({clips::cut(0, 4)}));
    kavro_os::window::Headless window(800, 600);
    ui::Gui gui(window);
    const ui::Ui ui(gui, 1);
    const ui::Rect screen{0, 0, 800, 600};
    std::optional<ui::Rect> picture;
    auto run = [&] {
        picture.reset();
        return player_row::full_screen(ui, screen, *state, window, [&](const ui::Rect& r) { picture = r; });
    };

    EXPECT_FALSE(run());
    state->player_ui.full_screen_wanted = true;
    EXPECT_TRUE(run());
    EXPECT_EQ(window.full_screen(), true);
    ASSERT_TRUE(picture);
    EXPECT_FLOAT_EQ(picture->width(), 800);  // 16:9 fitted into 800 × 600
    EXPECT_FLOAT_EQ(picture->height(), 450);
    EXPECT_TRUE(run());
    EXPECT_TRUE(state->player_ui.full_screen_seen);

    window.set_full_screen(false);  // the window's own control
    EXPECT_FALSE(run());
    EXPECT_FALSE(state->player_ui.full_screen_wanted) << "the request goes; the window is not forced back";
    EXPECT_EQ(window.full_screen(), false);

    state->player_ui.full_screen_wanted = true;
    EXPECT_TRUE(run());
    state->player_ui.full_screen_wanted = false;
    EXPECT_FALSE(run());
    EXPECT_EQ(window.full_screen(), false);
    EXPECT_FALSE(state->player_ui.full_screen_active);
}

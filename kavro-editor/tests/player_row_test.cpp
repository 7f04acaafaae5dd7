// The transport row's words and rules: the clock, the shuttle badge, the narrow row, the play button and the
// full-screen handshake with the window.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_core/format.h"
#include "kavro_editor/editor/player_row.h"

namespace player_row_test {

using namespace edit_fixture;
namespace ui = kavro_editor::ui;
using RowItem = player_row::Item;

// Hundredths are rounded before the split into minutes, so 359.996 s carries over to 6:00.00.
// Frames are cut off: 1.5 s at 25 fps is 37.5 frames, shown as 1 s and 12 frames. At 29.97 with
// drop on, 60.1 s is frame 1801; the labels ;00 and ;01 are skipped at minute 1, so it reads ;03
// after a semicolon. The drop flag changes nothing at 25 fps.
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
        EXPECT_EQ(kavro_core::format::clock_text(c.t, c.fps, c.frames, c.drop), c.text);
    }
}

// The sign only picks the arrows and the number is shown without it. Normal speed (1) and
// standstill (0) both give an empty string.
TEST(PlayerRowBadge, ShowsOnlyWhileShuttling) {
    EXPECT_EQ(player_row::speed_badge(-4), "◀◀ 4×");
    EXPECT_EQ(player_row::speed_badge(2), "▶▶ 2×");
    EXPECT_EQ(player_row::speed_badge(0.5), "▶▶ 0.5×");
    EXPECT_EQ(player_row::speed_badge(1), "");
    EXPECT_EQ(player_row::speed_badge(0), "");
}

// Rows' heights, and the menu hung from its anchor and kept 4 points inside the screen.
TEST(PlayerRowMenu, RowsHaveTheirHeightsAndTheMenuStaysOnTheScreen) {
    using player_row::Entry;
    const auto cells = [](std::size_t n) { return std::vector<Entry::Cell>(n, Entry::Cell{"x", false}); };
    EXPECT_EQ(player_row::entry_height(Entry::item("Loop", "", false)), 32);
    EXPECT_EQ(player_row::entry_height(Entry::separator()), 9);
    EXPECT_EQ(player_row::entry_height(Entry::header("Scopes")), 22);
    EXPECT_EQ(player_row::entry_height(Entry::chip_row("Zoom", {})), 32);
    // A grid is 36 points for each started line of cells, so the height rounds the line count up.
    EXPECT_EQ(player_row::entry_height(Entry::grid(cells(4), 4)), 36);
    EXPECT_EQ(player_row::entry_height(Entry::grid(cells(10), 3)), 144) << "ten cells in three columns: four lines";
    EXPECT_EQ(player_row::entry_height(Entry::grid(cells(2), 0)), 72) << "no columns count as one";

    const ui::Rect screen{0, 0, 1440, 940};
    // These rows add up to 32 + 9 + 32 = 73 points; the expected menus are 85 high, which leaves
    // 12 for the padding.
    const std::vector<Entry> rows = {Entry::item("a", "", false), Entry::separator(), Entry::item("b", "", false)};
    struct Case {
        const char* name;
        ui::Rect anchor;
        bool upwards, align_left;
        ui::Rect want;
    };
    // The menu keeps 6 points from its anchor: 128 + 6 = 134 below, 500 - 6 - 85 = 409 above. In
    // the corner case it would start at x 1420 and y 954, so it is pushed back to 1440 - 4 - 240 =
    // 1196 and 940 - 4 - 85 = 851, even where that covers the anchor.
    const Case cases[] = {
        {"below, right edges lined up", {600, 100, 628, 128}, false, false, ui::Rect::xywh(388, 134, 240, 85)},
        {"above, left edges lined up", {600, 500, 628, 528}, true, true, ui::Rect::xywh(600, 409, 240, 85)},
        {"near the bottom right corner", {1420, 920, 1448, 948}, false, true, ui::Rect::xywh(1196, 851, 240, 85)},
        {"above the top, at the left", {-20, 10, 8, 38}, true, true, ui::Rect::xywh(4, 4, 240, 85)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::Rect r = player_row::menu_rect(screen, c.anchor, c.upwards, c.align_left, rows);
        EXPECT_FLOAT_EQ(r.min_x, c.want.min_x);
        EXPECT_FLOAT_EQ(r.min_y, c.want.min_y);
        EXPECT_FLOAT_EQ(r.max_x, c.want.max_x);
        EXPECT_FLOAT_EQ(r.max_y, c.want.max_y);
    }
}

// The header counts clips without the gaps in own footage, every cut in other projects.
TEST(PlayerRowTitle, CountsTheCutAtThePlayhead) {
    kavro_core::model::Project own;
    own.kind = Kind::Own;
    own.items = {clips::cut(0, 2), clips::gap(2, 3), clips::cut(3, 5), clips::cut(5, 8)};
    own.duration = 8;
    // A gap shorter than half a frame after the last clip (room made for a sound that runs a hair longer): the
    // project ends on the clip's last frame, and that is what the header names at the end.
    kavro_core::model::Project tail = own;
    tail.items = {clips::cut(0, 12), clips::gap(12, 12.0123)};
    tail.duration = 12.0123;
    kavro_core::model::Project scripted = own;
    // Without a kind the project counts as another project, so the gap takes number 2 of 4.
    scripted.kind.reset();
    kavro_core::model::Project empty;
    empty.kind = Kind::Own;
    kavro_core::model::Project only_gap = empty;
    // With no clip to count the text is empty, not "Gap".
    only_gap.items = {clips::gap(0, 2)};
    struct Case {
        const kavro_core::model::Project* project;
        double t;
        const char* want;
    };
    // A time on a boundary belongs to the item that starts there: 3 is already clip 2. Times
    // before the start or past the end name the first or the last clip.
    const Case cases[] = {
        {&own, 0, "· Clip 1 of 3"},
        {&own, 2.5, "· Gap"},
        {&own, 3, "· Clip 2 of 3"},
        {&own, 7.9, "· Clip 3 of 3"},
        {&own, -1, "· Clip 1 of 3"},
        {&own, 100, "· Clip 3 of 3"},
        {&tail, 12.0123, "· Clip 1 of 1"},
        {&tail, 12, "· Clip 1 of 1"},
        {&tail, 11.99, "· Clip 1 of 1"},
        {&scripted, 2.5, "· Cut 2 of 4"},
        {&scripted, 0, "· Cut 1 of 4"},
        {&empty, 0, ""},
        {&only_gap, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        SCOPED_TRACE(c.t);
        EXPECT_EQ(player_row::cut_counter(*c.project, c.t), c.want);
    }
}

TEST(PlayerRowGroup, ANarrowRowDropsSnapshotFirstAndNeverFullScreen) {
    const std::vector<RowItem> all{RowItem::FullScreen, RowItem::Snapshot, RowItem::Quality, RowItem::Ratio,
                                   RowItem::Loop};
    struct Case {
        float clock_end;
        std::vector<RowItem> kept;
    };
    // The room is 1000 less the clock's end. One point under 228 costs Snapshot; as it shrinks
    // further Quality, Loop and Ratio go, which is not the order of the list, and FullScreen stays
    // even with no room. The kept items stay in the order they were given.
    const Case cases[] = {
        {1000 - 228, all},
        {1000 - 227, {RowItem::FullScreen, RowItem::Quality, RowItem::Ratio, RowItem::Loop}},
        {1000 - 122, {RowItem::FullScreen, RowItem::Ratio, RowItem::Loop}},
        {1000 - 92, {RowItem::FullScreen, RowItem::Ratio}},
        {1000, {RowItem::FullScreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock_end);
        EXPECT_EQ(player_row::kept_items(1000, c.clock_end, all), c.kept);
    }
}

struct Transport : EditorTest {};

TEST_F(Transport, PlayNearTheEndRestartsFromTheStartAndPauseStopsTheSound) {
    open(cuts({clips::cut(0, 13)}));
    // Half a millisecond before the end there is nothing left to play, so play_pause goes back to
    // 0. The shuttle speed and the stop point set here are leftovers that a fresh start must
    // clear, or playback would run at 4× or halt at 12.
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
    // The tick brings the playhead up to the two seconds that passed before the pause freezes it.
    state->tick();
    state->play_pause();
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->playhead, 2);
    EXPECT_FALSE(state->sound.sounding.load());
}

}  // namespace player_row_test

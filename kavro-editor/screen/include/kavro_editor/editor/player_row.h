#pragma once
// The player's transport row and full-screen view: previous and next cut point, play and pause, the clock with
// its shuttle badge, "Show frames", and the right-hand group (loop, full screen) that drops members when narrow.

#include <optional>
#include <string>
#include <vector>

#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor::player_row {

/// Members of the right-hand group, rightmost first.
enum class Item : std::uint8_t { FullScreen = 0, Snapshot = 1, Quality = 2, Ratio = 3, Loop = 4 };

/// The slot width of a member in points.
[[nodiscard]] float slot_width(Item item);

/// The members kept, rightmost first, when the group's right edge is `right` and the clock ends at `clock_end`
/// (plus its gap): members are dropped in the order Snapshot, Quality, Loop, Ratio until the rest fits; full
/// screen always stays. `offered` are the members this build shows.
[[nodiscard]] std::vector<Item> kept_items(float right, float clock_end, const std::vector<Item>& offered);

/// The shuttle badge text ("▶▶ 2×", "◀◀ 4×"); empty while the shuttle is 0 or 1.
[[nodiscard]] std::string speed_badge(double shuttle);

/// The clock text of `t` seconds: with `frames`, a frame timecode at the rate rounded to whole frames (drop-frame
/// at 29.97 and 59.94 when `drop_frame`); otherwise minutes, seconds and hundredths, with hours from one hour on.
[[nodiscard]] std::string clock(double t, double fps, bool frames, bool drop_frame);

/// Draws the transport row in `row` and acts on its clicks.
void transport(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, EditorState& state);

/// The two buttons of the player's header `header`: the guides switch and the "Player menu" button.
void head_buttons(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, EditorState& state);

/// The framing guides over the picture `frame` while they are on: safe margins and thirds, or on a 9:16 frame the
/// chosen platform's covered zones and its safe area.
void guides(const ui::Ui& ui, const ui::Rect& frame, const EditorState& state);

/// Draws the open player, quality or ratio menu over the editor (after the row) and applies the choice: a quality sets
/// the preview quality and closes its menu; a shape or background changes the frame and leaves the ratio menu open.
void menus(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state);

/// Keeps the window's full-screen state in step with the request; while the full-screen view shows, paints it
/// over `screen` and returns true (the caller then draws nothing else this frame). `picture` paints the preview
/// into the rectangle it is given.
bool full_screen(const ui::Ui& ui, const ui::Rect& screen, EditorState& state, kavro_os::window::Context& window,
                 const std::function<void(const ui::Rect&)>& picture);

}  // namespace kavro_editor::editor::player_row

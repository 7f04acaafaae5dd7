#pragma once
// The player's transport row and full-screen view: previous and next cut point, play and pause, the clock with
// its shuttle badge, "Show frames", and the right-hand group (loop, full screen) that drops members when narrow.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor {
struct ToolsUi;
namespace commands {
class Table;
}
namespace demos {
struct Title;
struct PreviewClock;
}  // namespace demos
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::player_row {

struct PlayerUi;

/// What the player's row, header and menus ask of the editor around them, for the UI thread: play and pause, the
/// clock's text, the playback speed, the ruler guides and the library preview that may be in charge of the player.
struct Services {
    std::function<void()> play_pause;
    std::function<std::string(double)> clock_text;  ///< a time as the transport shows it
    std::function<void(double)> set_rate;           ///< the playback speed
    std::function<void()> clear_ruler_guides;
    std::function<std::optional<demos::PreviewClock>()> demo_clock;  ///< the shown preview's clock; none without one
    std::function<void()> toggle_demo_clock;                         ///< starts or stops that clock
    std::function<std::optional<demos::Title>()> demo_title;         ///< what the shown preview is; none without one
};

/// What the player's row, header and menus work with: the session, the play state, the player's own view state and
/// tools, the screen settings they show and change, the command table and the services above. The references
/// outlive it.
struct Parts {
    Session& session;
    Playback& playback;
    PlayerUi& player;
    ToolsUi& tools;
    bool& looping;
    bool& frames_clock;  ///< the clock counts frames
    PreviewQuality& preview_quality;
    const double& shuttle;  ///< the shuttle's speed; 0 or 1 when none
    const commands::Table& commands;
    Services services;
};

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

/// Draws the transport row in `row` and acts on its clicks.
void transport(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row, const Parts& parts);

/// The player header's count of the cut at `playhead`: "· Clip 2 of 5" (or "· Gap") in a project of the user's
/// own footage, which counts only the cuts that are not gaps; "· Cut 2 of 5" in other projects; empty with no cut.
[[nodiscard]] std::string cut_counter(const kavro_core::model::Project& project, double playhead);

/// The note of the rows the preview leaves out: "Preview: " and each hidden row's "{name} hidden" and muted row's
/// "{name} muted", sorted and joined with " · "; empty when no row is hidden or muted.
[[nodiscard]] std::string row_notes(const edit::Editing& editing);

/// The player header's title "Player" and the cut counter beside it, at the left of `header`.
void title(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts);

/// The two buttons of the player's header `header`: the guides switch and the "Player menu" button.
void head_buttons(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& header, const Parts& parts);

/// The framing guides over the picture `frame` while they are on: safe margins and thirds, or on a 9:16 frame the
/// chosen platform's covered zones and its safe area.
void guides(const ui::Ui& ui, const ui::Rect& frame, const Parts& parts);

/// One row of a popup menu: an item (label, shortcut, tick, enabled), a separator, a section header, a grid of
/// choice cells, or a labelled row of small chips.
struct Entry {
    enum class Kind : std::uint8_t { Item, Separator, Header, Grid, Chips };
    struct Cell {
        std::string label;
        bool selected = false;
    };
    struct Chip {
        std::string text;
        std::string accessible;  ///< its accessibility label and tip
    };
    Kind kind = Kind::Item;
    std::string text;      ///< the item's label, the header's title or the chips' label
    std::string shortcut;  ///< an item's key text; empty: none
    bool ticked = false;
    bool enabled = true;
    std::vector<Cell> cells;  ///< a grid's cells, laid out in `columns` columns
    std::size_t columns = 1;
    std::vector<Chip> chips;

    [[nodiscard]] static Entry item(std::string label, std::string shortcut, bool ticked, bool enabled = true);
    [[nodiscard]] static Entry separator();
    [[nodiscard]] static Entry header(std::string title);
    [[nodiscard]] static Entry grid(std::vector<Cell> cells, std::size_t columns);
    [[nodiscard]] static Entry chip_row(std::string label, std::vector<Chip> chips);
};

/// What the user did with a popup menu this frame: the chosen row and, in a grid or a chip row, the cell or chip
/// (0 for items); `close` when a press landed outside both the menu and its anchor, or Escape was pressed.
struct Choice {
    bool chosen = false;
    std::size_t row = 0;
    std::size_t index = 0;
    bool close = false;
};

/// The menu's width in points.
inline constexpr float MENU_WIDTH = 240;
/// The height of a row in points (a grid: 36 per line of cells).
[[nodiscard]] float entry_height(const Entry& entry);
/// The menu's rectangle in `screen`: below `anchor` (above it when `upwards`), its right edge at the anchor's right
/// (its left at the anchor's left when `align_left`), then moved to stay 4 points inside the screen.
[[nodiscard]] ui::Rect menu_rect(const ui::Rect& screen, const ui::Rect& anchor, bool upwards, bool align_left,
                                 std::span<const Entry> entries);
/// Draws a popup menu keyed by `id` on its own floating layer and reports the choice. Called every frame while the
/// menu is open; the caller keeps the open flag.
Choice menu(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, const ui::Rect& anchor, bool upwards,
            bool align_left, std::span<const Entry> entries);

/// The rows of the "Player menu" for the editor as it stands: cut points, loop, guides, zoom, rulers, scopes,
/// meters, another screen and the playback speeds.
[[nodiscard]] std::vector<Entry> player_menu_entries(const Parts& parts);

/// Draws the open player, quality or ratio menu over the editor (after the row) and applies the choice: a quality sets
/// the preview quality and closes its menu; a shape or background changes the frame and leaves the ratio menu open.
void menus(const ui::Ui& ui, const tokens::Ed& ed, const Parts& parts);

/// Keeps the window's full-screen state in step with the request; while the full-screen view shows, paints it
/// over `screen` and returns true (the caller then draws nothing else this frame). `picture` paints the preview
/// into the rectangle it is given.
bool full_screen(const ui::Ui& ui, const ui::Rect& screen, const Parts& parts, kavro_os::window::Context& window,
                 const std::function<void(const ui::Rect&)>& picture);

}  // namespace kavro_editor::editor::player_row

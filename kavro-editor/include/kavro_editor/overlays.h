#pragma once
// What floats over the pages: the home menus with their panel, the confirmation box, the dimmed scrim behind
// modal boxes, and the toasts.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::overlays {

/// One row of a menu.
struct Item {
    std::string label;
    std::string icon;        ///< empty: no icon
    std::string hint;        ///< a key shown at the right end; empty: none
    bool danger = false;     ///< label and icon in the danger colour
    bool separator = false;  ///< a rule above the row (9 points)
    bool checked = false;    ///< a check mark instead of the hint
};

/// A menu's header: title and subtitle.
struct Header {
    std::string title;
    std::string subtitle;
};

/// What the user did with a menu panel in this frame.
struct MenuChoice {
    std::optional<std::size_t> picked;
    bool close = false;  ///< a press outside the panel, nothing picked
};

/// Width of a menu panel.
inline constexpr float MENU_WIDTH = 236;
/// The panel rectangle of a menu anchored at (x, y) inside `content`: moved left to stay 8 inside the right edge,
/// opened upward (12 above the anchor, never above y = 8) when it would pass 8 above the bottom.
[[nodiscard]] ui::Rect menu_rect(const ui::Rect& content, float x, float y, bool header, std::span<const Item> rows);

/// Draws a menu panel on its own floating area `id_word` and reports the choice.
MenuChoice menu_panel(bool night, ui::Gui& gui, std::string_view id_word, const std::optional<Header>& header,
                      std::span<const Item> rows, float x, float y);

/// Draws the open home menu (sort or project card) and runs the picked row.
void menus(app::KavroApp& app, const ui::Ui& ui);

/// The home page's file drop: files dropped in this frame start a new project (`create_with_files`); while files
/// are dragged over the window a drop target covers `page`.
void file_drop(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& page);

/// The count of dragged files as shown: "1 file" or "{n} files".
[[nodiscard]] std::string files_label(std::size_t count);

/// The pending confirmation as a box over `rect`; runs it when confirmed.
void confirm(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& rect);

/// A dimmed layer over `rect` (key ("scrim", id word)); true when it was clicked in this frame.
bool scrim(const app::KavroApp& app, const ui::Ui& ui, const ui::Rect& rect, std::string_view id_word);

/// The report of the last crash, in a card at the bottom left of `page`, with its "Save report…" and "Dismiss"
/// buttons; nothing when no report is offered.
void crash_card(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& page);

/// The busy line and the toasts stacked in the bottom-right corner of `rect`.
void toasts(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& rect);

/// Width of a toast for a text `text_width` points wide on one line.
[[nodiscard]] float toast_width(float text_width);

}  // namespace kavro_editor::overlays

#pragma once
// A menu in a floating panel: its rows, an optional header, and what the user picked; the home page's menus and
// the editor's menus are drawn with it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::menu_panel {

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

/// Width of a panel.
inline constexpr float WIDTH = 236;
/// The panel rectangle of a menu anchored at (x, y) inside `content`: moved left to stay 8 inside the right edge,
/// opened upward (12 above the anchor, never above y = 8) when it would pass 8 above the bottom.
[[nodiscard]] ui::Rect rect(const ui::Rect& content, float x, float y, bool header, std::span<const Item> rows);

/// Takes an Escape pressed in this frame from the window's keys, so that it closes an open menu and goes no
/// further; whether one was pressed.
bool take_escape(ui::Gui& gui);

/// Draws a menu panel on its own floating area `id_word` and reports the choice.
MenuChoice draw(bool night, ui::Gui& gui, std::string_view id_word, const std::optional<Header>& header,
                std::span<const Item> rows, float x, float y);

}  // namespace kavro_editor::menu_panel

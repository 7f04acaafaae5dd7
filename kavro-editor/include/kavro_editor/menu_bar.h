#pragma once
// The menu bar inside the window, for desktops without a global one: the same menus as the native menu bar
// (`mac_menu::menus`), drawn as a strip of titles across the top of the window, each opening its rows in a menu
// panel. Every row runs a command of the application's one command table; the standard items of the window (Quit,
// Hide, Minimize, full screen) are rows of that table too, with their keys, which work whether a menu is open or
// not.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/mac_menu.h"
#include "kavro_editor/ui.h"

namespace kavro_os::window {
class Context;
}

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::menu_bar {

/// Height of the strip in points.
inline constexpr float HEIGHT = 26;

/// One row of a menu as this desktop shows it: its label, the command it runs (empty for a separator), the key
/// shown at its right end and whether a rule goes above it.
struct Row {
    std::string label;
    std::string id;
    std::string key;
    bool rule_above = false;
};

/// The standard item `label` of the native menus as a command of this window: its id and key combination
/// ("Quit" → "quit", "Mod+KeyQ"); none for the items that have no meaning on this desktop (the services menu,
/// hiding or showing other programs).
struct Standard {
    std::string_view id;
    std::string_view combo;
};
[[nodiscard]] std::optional<Standard> standard_item(std::string_view label);

/// The rows of `menu` on this desktop, in order: the menu's own items, its standard items that have a meaning
/// here, separators folded into the rule above the next row (none at either end, never two together). `full`:
/// the window fills the screen (the full-screen row says it leaves it).
[[nodiscard]] std::vector<Row> rows_of(const mac_menu::Menu& menu, bool full);

/// The state of the strip between frames: the menu open, if any.
struct MenuBar {
    std::optional<std::size_t> open;
    /// The title whose press closed its menu; the click that press ends opens nothing.
    std::optional<std::size_t> closed_by_press;
};

/// Before the pages draw: Escape closes an open menu, and a standard item's key pressed in this frame runs its
/// command (Ctrl+Q quits, Ctrl+H and Ctrl+M minimise, F11 fills the screen); each press used leaves the input.
void take_keys(MenuBar& bar, app::PageServices& app, kavro_os::window::Context& ctx);

/// Draws the strip over `strip` and the open menu below it, and queues the chosen row's command for the next
/// frame's `mac_menu::run`, exactly as a native menu choice.
void draw(MenuBar& bar, app::PageServices& app, const ui::Ui& root, const ui::Rect& strip);

}  // namespace kavro_editor::menu_bar

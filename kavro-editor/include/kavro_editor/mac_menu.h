#pragma once
// The menu bar's model and its commands. A menu choice arrives outside the frame, on the desktop's event path, so
// it is only queued by its id (`choose`) and carried out at a fixed point of the next frame on the UI thread
// (`run`), where the application may be changed. Desktops without a global menu bar install nothing; the same
// commands are reached through the keys and the command palette.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_os/window.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::mac_menu {

/// One row of a menu: a command of ours (with its id), a separator, or a standard item the desktop provides.
struct Item {
    enum class Kind : std::uint8_t { Own, Separator, System };
    Kind kind = Kind::Own;
    std::string_view label;
    std::string_view id;  ///< empty for separators and standard items
};

struct Menu {
    std::string_view title;
    std::span<const Item> items;
};

/// The menus in order: the application menu ("Kavro"), "File", "Edit", "Window" and "Help".
[[nodiscard]] std::span<const Menu> menus();

/// Queues a chosen command by its id (any thread).
void choose(std::string_view id);

/// Takes the whole queue and carries out each command in the order chosen, from the application's command table in
/// force. Called once per frame by the application. Commands of the open project (undo, copy, split…) do nothing
/// without one, and run only while no text field holds the keyboard.
void run(app::PageServices& app, kavro_os::window::Context& ctx);

}  // namespace kavro_editor::mac_menu

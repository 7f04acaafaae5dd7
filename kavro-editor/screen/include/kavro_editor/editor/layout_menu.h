#pragma once
// Choosing among the five panel layouts and the user's three saved slots, and the layout menu that offers them.

#include <cstddef>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct ScreenLayout;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::layouts {

/// The menu label of a layout name ("studio" → "Default"); empty for an unknown name.
[[nodiscard]] std::string_view label_of(std::string_view name);

/// Makes `name` the layout in use and applies its sizes: "player" sets 300 / 300 / 220, "timeline" a timeline of
/// max(`area_height` − 312, 220); the others keep the sizes. An unknown name changes nothing.
void choose(ScreenLayout& state, std::string_view name, float area_height);
/// Clears the three sizes, then applies the current layout's sizes as `choose` does.
void reset(ScreenLayout& state, float area_height);
/// Takes a filled slot whose layout name is known: its layout and all three sizes (absent ones too). False, with
/// nothing changed, for a missing or empty slot or an unknown name.
bool use_slot(ScreenLayout& state, std::size_t slot);
/// Keeps the layout in use and the three sizes in slot 0–2, making the slot list exactly three long first. Larger
/// indexes do nothing.
void save_slot(ScreenLayout& state, std::size_t slot);

/// The layout menu, drawn while `layout_menu_at` is set (under that rectangle); runs the chosen row and closes.
/// `area_height` is the height of the editor's working area. Saving a slot says so through `session`.
void layout_menu(const ui::Ui& ui, bool night, ScreenLayout& state, Session& session, float area_height);

}  // namespace kavro_editor::editor::layouts

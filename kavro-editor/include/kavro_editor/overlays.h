#pragma once
// What floats over the pages: the home menus with their panel, the confirmation box, the dimmed scrim behind
// modal boxes, and the toasts.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/menu_panel.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::overlays {

/// Draws the open home menu (sort or project card) and runs the picked row.
void menus(app::PageServices& app, const ui::Ui& ui);

/// The home page's file drop: files dropped in this frame start a new project (`create_with_files`); while files
/// are dragged over the window a drop target covers `page`.
void file_drop(app::PageServices& app, const ui::Ui& ui, const ui::Rect& page);

/// The pending confirmation as a box over `rect`; runs it when confirmed.
void confirm(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

/// A dimmed layer over `rect` in the shadow of palette `p` (key ("scrim", id word)); true when it was clicked in
/// this frame.
bool scrim(const theme::Palette& p, const ui::Ui& ui, const ui::Rect& rect, std::string_view id_word);

/// The busy line and the toasts stacked in the bottom-right corner of `rect`.
void toasts(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

/// Width of a toast for a text `text_width` points wide on one line.
[[nodiscard]] float toast_width(float text_width);

}  // namespace kavro_editor::overlays

#pragma once
// The media bin's pop-up menus (import, filter, sort, a folder's and an item's), which the bin panel (bin_panel.cpp)
// opens and draws over itself.

#include "kavro_editor/editor/bin_panel.h"

namespace kavro_editor::editor::bin_panel {

// The open menu, if any, at its place; a chosen row is applied through the session and closes the menu.
void menus(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Parts& parts);

}  // namespace kavro_editor::editor::bin_panel

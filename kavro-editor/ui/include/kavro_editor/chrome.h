#pragma once
// The program's top bars act as the window's title bar: their empty parts move and zoom the window.

#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::chrome {

/// An invisible area over `rect` (id from "window-drag" and the caller's `id_word`): dragging it moves the window,
/// a double-click toggles the maximised state. Controls drawn later over the same place keep their own clicks.
ui::Response drag_area(const ui::Ui& ui, const ui::Rect& rect, std::string_view id_word);

}  // namespace kavro_editor::chrome

// The media tab's library shelves: the ready-made backgrounds, the text intros and endings with their search and
// chips, and the shelves other parts of the program draw (stock footage), each put into the project with its add
// button as one step.
#pragma once

#include <cstdint>
#include <functional>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::library_shelves {

/// The shelf numbers of the media tab's Library view, in the order its side navigation lists them.
inline constexpr std::uint8_t KAVRO = 0, STOCK = 1, BACKGROUNDS = 2, GREEN_SCREEN = 3, INTROS = 4;

/// Draws one shelf into the media tab's content area.
using ShelfView = std::function<void(const ui::Ui&, const tokens::Ed&, const ui::Rect&, EditorState&)>;
/// Has `view` draw shelf `shelf` from now on (the stock shelf and the green-screen shelf, which search stock
/// footage, are drawn by the stock part of the program). Call it before the window opens.
void set_shelf_view(std::uint8_t shelf, ShelfView view);

/// Draws the shelf the state's `library_shelf` names into `area`: the backgrounds and the intros and endings
/// here, a shelf given by `set_shelf_view` by its view, any other shelf with a sentence saying it is not here.
void shelf(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state);

}  // namespace kavro_editor::editor::library_shelves

// The media tab's library shelves that need no search: the ready-made backgrounds and the text intros and endings
// with their search and chips, each put into the project with its add button as one step.
#pragma once

#include <cstdint>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::library_shelves {

/// The shelf numbers of the media tab's Library view, in the order its side navigation lists them.
inline constexpr std::uint8_t KAVRO = 0, STOCK = 1, BACKGROUNDS = 2, GREEN_SCREEN = 3, INTROS = 4;

/// Draws the shelf the state's `library_shelf` names into `area` when it is the backgrounds or the intros and
/// endings (the searched shelves are drawn by `library_search` and `stock_shelf`).
void shelf(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state);

}  // namespace kavro_editor::editor::library_shelves

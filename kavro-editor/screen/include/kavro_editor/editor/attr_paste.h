#pragma once
// The paste-attributes dialog: the copied attributes the picked clips can take, each with a tick, the switch that
// stretches keyframes to each clip's length, and the paste. Open while `EditorState::attr_paste` holds the ticked
// ids.

#include <string_view>

#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::attr_paste {

/// What an attribute id is called in the dialog ("cropFlip" → "Crop and flip"); the id itself when unknown.
[[nodiscard]] std::string_view label_of(std::string_view id);

/// Draws the dialog over `screen` while it is open; "Paste" pastes the ticked ids onto the picked clips as one
/// step, "Cancel", Escape or a press beside the card close it.
void dialog(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state);

}  // namespace kavro_editor::editor::attr_paste

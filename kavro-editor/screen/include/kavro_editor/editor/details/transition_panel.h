#pragma once
// The details panel of one transition between cuts: its name and cut point, its type, its length (within what the
// neighbouring cuts allow), spreading it to every cut point, and removing it. Each change is one step; a dragged
// length folds into one.

#include <cstddef>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::details {

/// The panel of the transition into cut `index` in `rect`; nothing when that cut has none.
void transition_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state,
                      std::size_t index);

}  // namespace kavro_editor::editor::details

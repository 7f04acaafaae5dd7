#pragma once
// The details panel of a live shape layer: its fill (none, a colour or a linear gradient, with its opacity), its
// outline, the corner rounding of a rectangle and its drop shadow. Controls collect at most one change a frame
// (the last one drawn wins), written once after the page is drawn as one undo step; a slider drag or a colour
// drag folds into the step its first change made.

#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::details {

/// Draws the panel of shape layer `id` in `rect`.
void shape_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state, std::string_view id);

}  // namespace kavro_editor::editor::details

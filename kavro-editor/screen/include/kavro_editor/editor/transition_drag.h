#pragma once
// A transition dragged from the transitions tab: a pill with its name follows the pointer above every panel; on
// release it lands on the cut point the timeline marks under the pointer, or nowhere.

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

class EditorState;

/// Follows `state.transition_drag` for one frame (UI thread); true while a transition is dragged or landed now.
bool transition_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state);

}  // namespace kavro_editor::editor

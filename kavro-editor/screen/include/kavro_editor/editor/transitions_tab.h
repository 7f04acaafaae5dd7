#pragma once
// The Transitions tab of the left panel: the transitions by group, a search, and tiles that apply a transition at
// the cut point the editor aims at when clicked, or land on a cut point of the timeline when dragged there.

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

class EditorState;

/// Draws the tab over `rect` and carries out what it was asked this frame (UI thread).
void transitions_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state);

}  // namespace kavro_editor::editor

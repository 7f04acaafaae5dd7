#pragma once
// Drawing the line a title's words follow, over the player picture: while the title panel's "Draw path" is on, each
// drag over the picture replaces the title's path (one undo step a stroke), the stored path shows dashed, and
// Escape, "Done", play or another selection ends the mode.

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::text::path {

/// The hint shown over the picture while drawing.
inline constexpr std::string_view HINT =
    "Drag in the player to draw the line the words follow \u2014 Esc or Done to stop";

/// One frame of drawing mode over the picture rectangle `picture`; true when it owns the picture this frame.
/// `escape`: Escape was pressed in this frame.
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, EditorState& state, bool escape);

}  // namespace kavro_editor::editor::text::path

#pragma once
// The preview player's painting from the editor state: the picture at the playhead, the frames asked of the player's
// render thread, the snapshot saved when asked. The player itself ("kavro_editor/editor/player.h") knows nothing of
// the editor state.

#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::player {

/// Paints the preview picture into `rect` (already fitted to the frame shape) and does the player's upkeep: asks
/// for the frame at the playhead, takes a drawn frame, saves a snapshot when asked. Without a picture yet, an
/// opaque black rectangle; when the frame misses media files, a line saying so over the picture.
void paint(const ui::Ui& ui, const ui::Rect& rect, EditorState& state);

/// Asks for the frame at the playhead when it changed after this UI frame's `paint` (a click in the timeline, which
/// is drawn after the player), so that drawing it starts now rather than a UI frame later; a frame at hand is put
/// into the texture at once. Nothing before the first `paint`.
void follow(const ui::Ui& ui, EditorState& state);

}  // namespace kavro_editor::editor::player

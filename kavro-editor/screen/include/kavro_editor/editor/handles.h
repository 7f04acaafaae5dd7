#pragma once
// The on-picture editors of the preview: the layer handles (click a layer to select it, drag it to move it,
// its corner dots to scale it and the dot under it to turn it) and corner-pin editing, which takes the picture
// first while it is on. Both write through the session's edit target, one undo step per gesture; the geometry
// lives in the session (`handles/geometry.h`, `handles/pin.h`).

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::handles {

/// Runs the on-picture editors over the painted preview picture `picture` (screen points), their press area limited
/// to `bounds` (the player's card). Draws nothing while the project plays or is a lyric video.
void handles(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const ui::Rect& bounds,
             EditorState& state);

/// The captions of the shown caption track as an object on `picture`: hovering outlines the caption at the
/// playhead, a press selects it and drags it, a corner of the selected captions resizes them, each gesture one
/// undo step of the track's settings. `r` is the handles' press area. True while a caption gesture runs (the layer
/// handles then leave the frame alone).
bool caption_handle(const ui::Ui& ui, const ui::Rect& picture, EditorState& state, const ui::Response& r);

}  // namespace kavro_editor::editor::handles

namespace kavro_editor::editor::pin_edit {

/// Corner-pin editing of the item named in `state.pin_ui.pin_editing`: true when it is on and took the picture
/// this frame (the caller then does nothing else there), false when it is off or has just ended (Esc, play, or
/// the selection moved to another item).
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, EditorState& state);

}  // namespace kavro_editor::editor::pin_edit

namespace kavro_editor::editor::mask_edit {

/// Mask editing of the item named in `state.mask_ui.target`: draws the mask's outline and handles over the picture
/// and turns presses and drags into mask edits. True when it took the picture this frame; false when it is off or
/// has just ended (Esc, play, the selection moved, the mask was removed).
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, EditorState& state);

}  // namespace kavro_editor::editor::mask_edit

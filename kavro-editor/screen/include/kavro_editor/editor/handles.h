#pragma once
// The on-picture editors of the preview: the layer handles (click a layer to select it, drag it to move it,
// its corner dots to scale it and the dot under it to turn it) and corner-pin editing, which takes the picture
// first while it is on. Both write through the session's edit target, one undo step per gesture; the geometry
// lives in the session (`handles/geometry.h`, `handles/pin.h`).

#include <cstddef>
#include <functional>
#include <optional>

#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/playback.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
struct ToolsUi;
struct TextUi;
namespace player {
class Player;
}
namespace mask_edit {
struct MaskEditUi;
}
namespace stickers {
struct DrawShape;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::handles {

/// What the on-picture editors work with: the session they edit, the play state, the player's drawn sizes, their
/// own gesture states, the player's tools (zoom, ruler guides), the text tab's path state, the shown caption track,
/// the time the player shows and the colour pipette, which takes the picture first while it is on. The references
/// outlive it.
struct Parts {
    Session& session;
    const Playback& playback;
    const player::Player& player;
    HandlesUi& handles;
    pin_edit::PinEditUi& pin;
    mask_edit::MaskEditUi& mask;
    std::optional<stickers::DrawShape>& draw;  ///< the pen tool, while it is on
    TextUi& text;
    const ToolsUi& tools;
    const std::size_t& caption_track;
    std::function<double()> preview_time;  ///< the time whose frame the player shows
    /// The colour pipette over `picture`: true when it took the picture this frame.
    std::function<bool(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture)> pipette;
};

/// Runs the on-picture editors over the painted preview picture `picture` (screen points), their press area limited
/// to `bounds` (the player's card). Draws nothing while the project plays or is a lyric video.
void handles(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const ui::Rect& bounds,
             const Parts& parts);

/// The captions of the shown caption track as an object on `picture`: hovering outlines the caption at the
/// playhead, a press selects it and drags it, a corner of the selected captions resizes them, each gesture one
/// undo step of the track's settings. `r` is the handles' press area. True while a caption gesture runs (the layer
/// handles then leave the frame alone).
bool caption_handle(const ui::Ui& ui, const ui::Rect& picture, const Parts& parts, const ui::Response& r);

}  // namespace kavro_editor::editor::handles

namespace kavro_editor::editor::pin_edit {

/// Corner-pin editing of the item named in `parts.pin.pin_editing`: true when it is on and took the picture
/// this frame (the caller then does nothing else there), false when it is off or has just ended (Esc, play, or
/// the selection moved to another item).
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const handles::Parts& parts);

}  // namespace kavro_editor::editor::pin_edit

namespace kavro_editor::editor::mask_edit {

/// Mask editing of the item named in `parts.mask.target`: draws the mask's outline and handles over the picture
/// and turns presses and drags into mask edits. True when it took the picture this frame; false when it is off or
/// has just ended (Esc, play, the selection moved, the mask was removed).
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const handles::Parts& parts);

}  // namespace kavro_editor::editor::mask_edit

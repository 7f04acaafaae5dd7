#pragma once
// The Mask card of a clip, a layer or an effect clip: the shape tiles, the shape's own fields (the words of a text
// mask, the brush of a painted one, the points of a pen path), the placing and softening sliders with their keys,
// invert, editing on the preview picture, and the outline and shadow that follow the mask. Every change goes
// through the session's edit target as one undo step; a slider drag folds into one.

#include <cstdint>

#include "kavro_core/json.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Playback;
class Session;
struct TextUi;
namespace colour {
struct ColourUi;
}
namespace mask_edit {
struct MaskEditUi;
}
namespace pin_edit {
struct PinEditUi;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// Which mask the card edits: the clip's own, or the one inside its grade that limits where the colour
/// adjustments apply (seven geometric shapes, no keys, no editing on the picture, no outline and no shadow).
enum class MaskScope : std::uint8_t { Clip, Grade };

/// Draws the card from (x, y), `w` wide, for the item's kept `values`; returns the height it used.
/// What the Mask card reads and writes beside the session.
struct MaskParts {
    Playback& playback;             ///< play stops when editing on the picture starts
    mask_edit::MaskEditUi& edit;    ///< editing on the picture and a text mask's words being typed
    pin_edit::PinEditUi& pin;       ///< corner-pin editing, which editing the mask ends
    colour::ColourUi& colour;       ///< the colour pick on the picture, which editing the mask ends
    TextUi& text;                   ///< the colour popups of the outline and the shadow
    std::uint32_t shift_step = 10;  ///< slider steps of one Shift+arrow (the edit settings' "shiftStep")
};

float mask_card(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const MaskParts& parts, const Target& target,
                const kavro_core::json::Object& values, MaskScope scope, float x, float y, float w);

}  // namespace kavro_editor::editor::details

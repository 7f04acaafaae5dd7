#pragma once
// The Motion page of a cut or a layer: the built-in animations of one side at a time (In, Out, Combo, Loop) as a
// grid of tiles, the chosen part's duration or the loop's speed, and for cuts "Apply to all". Every change goes
// through the session's animation actions (animation_tab.h); a choice plays the stretch it affects.

#include <cstdint>

#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::details {

/// What the Motion page keeps between frames: the side shown, 0 In, 1 Out, 2 Combo, 3 Loop.
struct MotionUi {
    std::uint8_t side = 0;
};

/// The page of `target` at (x, y), `width` wide; the height used (0 when the target has no span on screen).
float motion_page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target, float x, float y,
                  float width);

}  // namespace kavro_editor::editor::details

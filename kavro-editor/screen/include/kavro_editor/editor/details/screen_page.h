// The Screen page of a screen-recording clip: its zooms, the drawn pointer, the keystroke chips and the frame and
// background around the recording. Every change is one undoable edit of the clip's look.
#pragma once

#include "kavro_core/json.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// The page of `target` at (x, y), `width` wide; the height used (0 for a clip without a screen look).
float screen_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, DetailsUi& state, const Target& target,
                  float x, float y, float width);

}  // namespace kavro_editor::editor::details

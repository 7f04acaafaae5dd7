// The Screen page of a screen-recording clip: its zooms, the drawn pointer, the keystroke chips and the frame and
// background around the recording. Every change is one undoable edit of the clip's look.
#pragma once

#include "kavro_core/json.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// The page of `target` at (x, y), `width` wide; the height used (0 for a clip without a screen look).
float screen_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  float x, float y, float width);
/// The Camera page of a recording's camera layer at (x, y), `width` wide; the height used (0 for a target that is
/// no layer of the project).
float camera_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  float x, float y, float width);
/// Takes up the background picture a Screen page asked for: the file dialog, then the picture as the recording's
/// background (one step).
void serve_backdrop_picture(const Services& host, Session& session, std::optional<Target>& request);

}  // namespace kavro_editor::editor::details

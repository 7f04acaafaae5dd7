#pragma once
// The details panel's one entry point: from the selection it picks the panel to draw in the right-hand panel —
// several items, the voice, a caption, a marker, a transition, a music clip, an effect clip, a layer or a cut.

#include <cstddef>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

struct Parts;

/// How many items the several-items view counts: picked cuts in the list that are not gaps, and the picked layers
/// and music clips that exist.
[[nodiscard]] std::size_t picked_count(const Session& session);

/// Draws the panel of the selection in `rect`. False only when the selection names no panel (nothing picked, or
/// a picked cut out of range or a gap): the screen then draws the project's details there.
bool details(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts);

/// The panel of the marker `id`: its name, colour, time and delete button; nothing when it is gone.
void marker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                  std::string_view id);

}  // namespace kavro_editor::editor::details

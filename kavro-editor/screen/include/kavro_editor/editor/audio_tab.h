#pragma once
// The Audio tab of the left panel: the search box of free music and sounds (which says that searching comes with
// the network features), importing one's own music, and the shelf of the project's own sounds, each added to a
// free music lane at the playhead as one undo step.

#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

class EditorState;

/// The sentence the search box shows in place of results.
inline constexpr std::string_view AUDIO_SEARCH_LATER =
    "Searching free music and sound effects comes with the network features; import your own music for now.";

/// The Audio tab in `rect`.
void audio_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state);

}  // namespace kavro_editor::editor

#pragma once
// A transition dragged from the transitions tab: a pill with its name follows the pointer above every panel; on
// release it lands on the cut point the timeline marks under the pointer, or nowhere.

#include <optional>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {

class Playback;
class Session;
struct LibraryPrefs;
struct TransitionDrag;

namespace timeline {
struct View;
}

/// Follows `drag` for one frame (UI thread); true while a transition is dragged or landed now. It lands on the cut
/// point `view` marks under the pointer (the edit counts its use), is noted in the tab's recent `prefs`, and is
/// played around through `playback`.
bool transition_drag(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, Playback& playback,
                     std::optional<TransitionDrag>& drag, timeline::View& view, LibraryPrefs& prefs);

}  // namespace kavro_editor::editor

#pragma once
// The details page of one cut point: with a transition, its type chosen from every transition by group, its length
// (0.2 to 5 s: the neighbouring cuts shorten what plays, which the page says), a library transition's settings, a
// looping preview, playing around the cut point, removing it or every transition and copying it to every cut point
// or every line start; without one, the button that adds the default transition. Each change is one step; a
// dragged length or setting folds into one. A lyric video's page changes nothing.

#include <cstddef>
#include <cstdint>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Playback;
class Session;
struct TextUi;
struct TransitionsUi;
namespace commands {
class Table;
}
namespace media {
class EditorMedia;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// What the page reads and writes beside the session.
struct TransitionParts {
    Playback& playback;               ///< "Play" plays around the cut point
    media::EditorMedia& media;        ///< the pictures on both sides of the cut point, for the preview
    TransitionsUi& transitions;       ///< the preview pictures drawn
    TextUi& text;                     ///< the colour popups of a library transition's settings
    const commands::Table& commands;  ///< the foot's buttons run their commands
    std::uint32_t shift_step = 10;    ///< slider steps of one Shift+arrow (the edit settings' "shiftStep")
};

/// The page of the cut point before cut `index` in `rect`; nothing for cut 0 or past the last cut.
void transition_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                      const TransitionParts& parts, std::size_t index);

}  // namespace kavro_editor::editor::details

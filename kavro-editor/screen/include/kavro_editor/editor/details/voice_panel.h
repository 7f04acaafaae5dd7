#pragma once
// The voiceover's page of the details panel: its volume, fades, loudness normalisation, noise reduction and voice
// enhancement on the Basic tab, its chain of sound steps on the Voice changer tab. Every change stores the whole
// settings record through the session's `edit_voice`, one step that a drag folds into.

#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

struct DetailsUi;

/// The voiceover page in `rect`; its open tab is kept in the details panel's `page`.
void voice_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, DetailsUi& page,
                 const SoundRows& rows);

}  // namespace kavro_editor::editor::details

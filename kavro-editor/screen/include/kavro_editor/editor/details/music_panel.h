#pragma once
// The details panel of one music or sound clip: its title, volume, fades, lowering under voices, pan, fill channel
// and voice enhancement on the Basic tab, its chain of sound steps on the Voice changer tab. Every change is one step
// that a drag or a run of clicks on one control folds into.

#include <optional>
#include <string_view>

#include "kavro_core/music.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace clip_tools {
struct ToolJob;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// The upper bound a fade may take when the other one is `other` on a clip `length` seconds long: rounded down to
/// a tenth of a second, within 0 and 10.
[[nodiscard]] double fade_limit(double length, double other);

struct DetailsUi;

/// What the music panel reads and writes beside the session.
struct MusicParts {
    DetailsUi& page;                               ///< the tab shown (`DetailsUi::music_tab`)
    SoundRows rows;                                ///< the preview's sound and the Shift step
    isolate::Parts isolate;                        ///< the voice isolation section's job
    std::optional<clip_tools::ToolJob>& tool_job;  ///< the beat marking job
};

/// The music panel of clip `id` in `rect`; nothing when no music clip has the id.
void music_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                 const MusicParts& parts, std::string_view id);

/// The rows of the Basic tab for `clip` (as read this frame) from (x, y), `width` wide; the height used.
float music_basic(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const MusicParts& parts,
                  const kavro_core::music::MusicClip& clip, float x, float y, float width);

/// The sound block of the Basic tab (pan, fill channel, voice enhancement) for `clip` from (x, y); the height used.
float music_fill(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const MusicParts& parts,
                 const kavro_core::music::MusicClip& clip, float x, float y, float width);

}  // namespace kavro_editor::editor::details

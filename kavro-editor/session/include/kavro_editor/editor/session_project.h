#pragma once
// `SessionProject`: the open project as a whole — the media files it uses (linking a missing file, copying linked
// media into the project folder) and its settings (name, frame shape and background, frame rate). Built on
// `SessionTransitions`; `SessionMarkers` (session_markers.h) adds the markers and playhead steps, `Session`
// (session.h) the timeline's other editing actions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/media_work.h"
#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/session_transitions.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor {

class SessionProject : public SessionTransitions {
  public:
    using SessionTransitions::SessionTransitions;

    // ---- The project's media (see actions/project_media.cpp) ----

    /// Every picture and clip the project uses, each id once: the main track's, the candidate pools', the layers'.
    [[nodiscard]] std::vector<kavro_core::model::Visual> project_media() const;
    /// How many uses link a file from outside the project folder (cuts, layers and bin records).
    [[nodiscard]] std::size_t linked_count() const;
    /// Points every use of media `id` at `replacement` as one step "Linked a missing file": the cuts and layers that
    /// show it and a canvas background picture of it; the bin's records of it are rewritten too (not undoable, as
    /// every bin change). Says "The file is used in {} places.". Refused with one sentence when the replacement is
    /// of another kind or shorter than what the project plays of the old clip, and with nothing to say when nothing
    /// uses `id` or a lock refused it; nothing changes then.
    [[nodiscard]] commands::Result relink(std::string_view id, kavro_core::model::Visual replacement);
    /// Starts copying the linked media into the project folder on a job (`media_work`); refused while one runs
    /// or when nothing is linked.
    [[nodiscard]] commands::Result copy_linked_in();
    /// Takes a finished copy-in run: the cuts and layers point at their copies as one step "Copy media into the
    /// project", the bin and the other timelines directly, and the outcome is said. A cancelled run changes
    /// nothing.
    void take_copied_in(const kavro_media::import::CopiedIn& done);

    /// The jobs that look at the project's media files.
    media_work::MediaWork media_work;

    // ---- Project settings (see actions/project_settings.cpp) ----

    /// A fresh draft of the open project's settings, for the project settings dialog.
    [[nodiscard]] PsDraft settings_draft() const;
    /// Applies a saved draft: the name directly, the shape and canvas as one step ("Frame: …"), the frame rate as a
    /// second step ("Frame rate … fps"), `frameOriginal` and the resolution directly. Lyric projects take only the
    /// name.
    void save_project_settings(PsDraft draft);
    /// Sets the frame shape and canvas (none: fill) as one undoable step: "Frame: {shape}" when the shape changes,
    /// else "Frame background", "Frame: Fit" or "Frame: Fill". An own project's orientation follows the shape.
    /// False for a lyric video, or when nothing changed or a lock refused it.
    bool change_frame(const std::string& frame, std::optional<kavro_core::json::Value> canvas);
    /// The background choice the canvas shows: "fill" without one, "blur" or "black"; none for anything else.
    [[nodiscard]] std::optional<std::string_view> ratio_background() const;
    /// Sets the background ("fill", "blur" keeping a whole blur level, else "black") through `change_frame`.
    bool set_ratio_background(std::string_view choice);
};

}  // namespace kavro_editor::editor

#pragma once
// The record of a step that lands: its undo step (or the repeat of a gesture merged into the last one), what it took
// from what lies on the pictures, named in its label and kept for the answers about it, and what the next call needs
// to fold a repeat of the gesture into the same step.

#include <optional>
#include <vector>

#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/edit/step.h"
#include "kavro_editor/editor/edit/took.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::edit {

/// What a step that changes the main track takes from what lies on it: the clips, read from the snapshots, and the
/// captions. Those of the main track whose words the step moved are read over the stretch it moved them in; the
/// others as the project showed them before (they are paged from the project, so the ones after are read once it is
/// installed). A track the step left as it was is not read. A step that grows the black at the end of the video also
/// names what now runs further past the pictures over it; only such a step reads every clip list and caption track
/// for that.
struct Taking {
    Took took;
    CaptionTracks paged{false, false};
    std::optional<std::vector<std::vector<kavro_text::captions::files::Cue>>> captions;
    std::optional<EndsOfPictures> ends;
    double black = 0;
};

/// What the step from `before` to `after` takes, read before it is installed in `session`. `own`: the video keeps
/// black at its end for what runs past its pictures. `moved`: where following moved the main caption track's edited
/// words, when it says.
[[nodiscard]] Taking taking_of(const SessionCore& session, const Step& step, const Snapshot& before,
                               const Snapshot& after, bool own,
                               const std::optional<kavro_text::captions::track_words::MovedEdits>& moved);

/// A new undo step holding `before` (moved from only then), unless the step repeats the last gesture within the merge
/// window (true then).
/// The steps the record drops (the redo list, the oldest beyond the limit) go to `graveyard`, freed in quiet frames.
[[nodiscard]] bool record_step(SessionCore& session, const Step& step, Snapshot&& before, Graveyard& graveyard);

/// Names in the step's label what it took, once installed, and keeps it for the answers about the step. A repeat of
/// a gesture merged into the last step adds to what that step took; the last change of a gesture made of several
/// folds their steps into one that names all they took.
void name_step(SessionCore& session, const Step& step, Taking taking, bool merged);

/// What the next call needs to fold a repeat of this gesture into the same step.
void remember_gesture(SessionCore& session, const Step& step);

}  // namespace kavro_editor::editor::edit

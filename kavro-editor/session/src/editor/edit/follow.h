#pragma once
// Following a change of the main track: the layers, sounds and effect clips linked to its cuts go where the pictures
// they lie on went, and the words of every caption track go with the speech they show. Run by the edit transaction for
// every step whose change moved the cuts.

#include <optional>

#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/link.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_text/captions/track_words.h"
#include "memo.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::edit {

/// What following reads besides the track the change made.
struct Following {
    const SessionCore& session;                  ///< its locks, its link switches and the captions its project shows
    const kavro_core::edit_rules::Rules& rules;  ///< the step's: they say which caption words follow the cuts
    Memo& memo;
    const Snapshot& before;
    kavro_core::edits::link::Tags tags;
    bool before_sorted = false;              ///< starts and ends both rise along the track before
    const Memo::Rippled* rippled = nullptr;  ///< the places by which the change made the track, when it did
};

/// The clips and caption words of `after` that follow the cuts, moved with them (`after`'s cuts differ from those
/// before). Where following moved the main caption track's edited words, when it can say (`moved_captions_taken`).
[[nodiscard]] std::optional<kavro_text::captions::track_words::MovedEdits> follow_links(const Following& f,
                                                                                        Snapshot& after);

}  // namespace kavro_editor::editor::edit

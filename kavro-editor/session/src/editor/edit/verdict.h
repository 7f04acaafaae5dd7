#pragma once
// The verdict on a step's result: whether it lands, or changes nothing, touches a locked track or takes the video past
// the latest end a clip may have (said where the person looks). And the latest end of what lies past the pictures,
// which the room at the end of the main track is made for.

#include <optional>

#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/edit/step.h"
#include "memo.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::edit {

/// The latest end of the layers, effect clips, music clips and captions of `s`; not-a-number ends are skipped.
[[nodiscard]] double layers_end(const Snapshot& s, Memo& memo);

/// Why the step from `before` to `after` does not land, said by `session` when it is refused (a locked track, past
/// the latest end): `Outcome::Same` when it changes nothing (and `even_if_same` is not set), `Outcome::Locked`,
/// `Outcome::TooLong`. None when it lands.
[[nodiscard]] std::optional<Outcome> refused(SessionCore& session, const Snapshot& before, const Snapshot& after,
                                             bool even_if_same, Memo& memo);

}  // namespace kavro_editor::editor::edit

#pragma once
// The names every editing caller of the session shares: the edit state's parts, the track ids, and what a change of
// the timeline is.

#include <functional>

#include "kavro_core/own_track.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor {

using edit::Editing;
using edit::Instant;
using edit::Pick;
using edit::Snapshot;
using edit::TrackSwitch;
using TrackId = kavro_core::timeline::scene::TrackId;
using TrackSet = kavro_core::timeline::scene::TrackSet;
/// A change of the timeline: given the present snapshot, the next one. Runs once, inside the transaction.
using Change = std::function<Snapshot(Snapshot)>;

}  // namespace kavro_editor::editor

// What the editing switches come to for a step of the open project.
#include "kavro_core/edit_rules.h"

#include "kavro_core/edits/snap.h"
#include "kavro_core/own_track.h"

namespace kavro_core::edit_rules {

// Both follow the main track's rule, never the magnet alone: a script's track keeps its lines whatever the magnet
// says, so nothing closes up behind a trim of it or packs it.
own_track::Trim Rules::trim() const { return ripples() ? own_track::Trim::Ripple : own_track::Trim::Free; }

bool Rules::may_pack(const own_track::TrackFacts* facts) const {
    return ripples() && (facts == nullptr || !facts->gaps || facts->gaps->inside);
}

edits::snap::Snapping Rules::snapping(SnapKey key) const {
    return s_.snapping && key == SnapKey::Up ? edits::snap::Snapping::On : edits::snap::Snapping::Off;
}

}  // namespace kavro_core::edit_rules

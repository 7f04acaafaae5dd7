// The main track of a project made from the user's own footage: an ordered list of cuts with explicit times,
// where every empty stretch is a gap cut. The layout rules every own-footage edit ends with.
//
// Every list laid out, packed or filled here has each cut's `index` equal to its position.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <vector>

namespace kavro_core::own_track {

/// {"zoomFrom": 1, "zoomTo": 1, "panX": 0, "panY": 0}: the motion of every cut that is made rather than copied.
[[nodiscard]] json::Object neutral_motion();

/// The cuts back to back from time 0, in the given order, each keeping its length (its end rounded to the
/// microsecond); gap cuts are laid out like any other. The first cut loses its "transitionIn".
[[nodiscard]] lists::List<model::Item> laid_out(lists::List<model::Item> cuts);

/// The cuts without their gap cuts, laid out back to back: the track closed up (the main-track magnet).
[[nodiscard]] lists::List<model::Item> packed(lists::List<model::Item> cuts);

/// True when a gap cut lies before the last cut that is not a gap: the magnet then packs the track. Trailing
/// gaps alone, and a track of gaps only, leave it as it is.
[[nodiscard]] bool needs_packing(const lists::List<model::Item>& cuts);

/// The cuts ordered by start (stable), each keeping its start, with every hole of more than 1 µs before a cut
/// filled by a gap cut made from that cut; neighbouring gaps are then merged (`edits::gaps::tidy_gaps`).
/// Overlapping cuts stay overlapping.
[[nodiscard]] lists::List<model::Item> with_gaps(lists::List<model::Item> cuts);

/// The cuts without those at `positions` (out-of-range positions and repeats ignored), laid out back to back.
/// When no position is in range the track comes back unchanged, gaps and indexes included.
[[nodiscard]] lists::List<model::Item> ripple_delete(const lists::List<model::Item>& cuts,
                                                     const std::vector<std::size_t>& positions);

}  // namespace kavro_core::own_track

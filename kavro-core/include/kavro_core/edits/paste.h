// Copied cuts put back on the main track: into a gap at the playhead, or inserted into an own-footage track that
// then opens up; and the transitions around a change shortened or removed where they no longer fit.
#pragma once

#include "kavro_core/edits/cuts.h"
#include "kavro_core/model.h"
#include "kavro_core/own_track.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kavro_core::edits::paste {

/// Shortest gap or piece a paste works with, in seconds, whatever the frame rate.
inline constexpr double SHORTEST = 1.0 / 30 - 0.000000001;

/// One copied cut: what it shows and its length in seconds.
struct PastePiece {
    cuts::CutContent content;
    double length = 0;

    bool operator==(const PastePiece&) const = default;
};

/// Where a paste put its cuts.
struct Inserted {
    lists::List<model::Item> cuts;
    std::size_t first = 0;   ///< index of the first pasted cut
    std::size_t count = 0;   ///< pasted cuts
    double last_length = 0;  ///< seconds of the last pasted cut (0 for an insertion)
    bool shortened = false;  ///< a piece was placed shorter than its own length
    /// The facts of `cuts`, when they were worked out from those of the track pasted into (see `insert_own_pieces`).
    std::optional<own_track::TrackFacts> facts;

    bool operator==(const Inserted&) const = default;
};

/// A new cut from `piece` over [start, end], marked "chosen": it takes the phrase, keyword and hook-intro mark of
/// `target` (the gap it fills), the neutral motion when the piece has none, and its footage offset fitted.
[[nodiscard]] model::Item placed(const PastePiece& piece, const model::Item* target, double start, double end);

/// The pieces pasted into the first gap with room at or after `time` (snapped to the frame grid of `fps`), each
/// cut to the room left and none leaving a sliver of gap. None without pieces, cuts or such a gap.
[[nodiscard]] std::optional<Inserted> paste_into_gap(const lists::List<model::Item>& cuts,
                                                     const std::vector<PastePiece>& pieces, double time, double fps);

/// The pieces inserted at `time` (snapped) into an own-footage track, splitting the cut there when it can and
/// laying the track out; the transitions around them are fitted. None without pieces.
///
/// With `known`, the facts of `cuts`: the cut at `time` is found by halving when the track is in order, and when it
/// is also tidy and holds no gap (nor does any piece), the facts of the result are given too, its order taken from
/// the times the layout writes, so that nothing reads the moved half of a long track again.
[[nodiscard]] std::optional<Inserted> insert_own_pieces(const lists::List<model::Item>& cuts,
                                                        const std::vector<PastePiece>& pieces, double time, double fps,
                                                        const own_track::TrackFacts* known = nullptr);

/// The transitions into the cuts at `indexes` shortened to the shorter of the cut and the one before it (in
/// tenths of a second, params dropped) or removed when under 0.2 s.
[[nodiscard]] lists::List<model::Item> fit_transitions_at(lists::List<model::Item> cuts,
                                                          const std::vector<std::size_t>& indexes, double fps);

}  // namespace kavro_core::edits::paste

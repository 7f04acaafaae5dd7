/*
 * Moves a time to the closest target within reach, counting the playhead as one when asked. Every
 * candidate goes through the same comparison against the best so far. With snapping off or nothing
 * in reach, the time comes back unchanged and without a target.
 */
#include "kavro_core/edits/snap.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::snap {

namespace {

constexpr double TIE = 0.000000000001;

}  // namespace

Snapped snap_time(std::span<const SnapTarget> targets, Playhead with_playhead, Snapping snapping, double t, double zoom,
                  double playhead) {
    if (snapping == Snapping::Off) return {t, std::nullopt};
    // The reach in time shrinks as zoom grows; the lower bound prevents division by zero.
    const double reach = REACH_PX / std::max(zoom, 0.000001) + TIE;

    std::optional<SnapTarget> best;
    double best_distance = 0;
    auto consider = [&](const SnapTarget& candidate) {
        const double distance = std::abs(candidate.time - t);
        if (!(distance <= reach)) return;
        // On a tie the playhead gives way to another kind; otherwise the earlier candidate stays.
        const bool wins =
            !best || distance < best_distance - TIE ||
            (std::abs(distance - best_distance) <= TIE && best->kind == PLAYHEAD && candidate.kind != PLAYHEAD);
        if (wins) {
            best = candidate;
            best_distance = distance;
        }
    };
    for (const SnapTarget& target : targets) consider(target);
    if (with_playhead == Playhead::Included) consider({playhead, PLAYHEAD});

    if (!best) return {t, std::nullopt};
    return {best->time, best};
}

}  // namespace kavro_core::edits::snap

// Snapping a dragged time onto a nearby clip edge, beat, marker or the playhead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kavro_core::edits::snap {

/// The kind code of the playhead; every other code is the caller's own (the timeline drag uses 4 for clip edges,
/// 3 for music beats and 5 for markers).
inline constexpr std::uint8_t PLAYHEAD = 2;

/// How far a target pulls, in pixels at the current zoom.
inline constexpr double REACH_PX = 8;

/// One place a time may snap to.
struct SnapTarget {
    double time = 0;  ///< seconds
    std::uint8_t kind = 0;

    bool operator==(const SnapTarget&) const = default;
};

/// The time after snapping and the target it snapped to; no target when nothing was in reach.
struct Snapped {
    double time = 0;
    std::optional<SnapTarget> target;

    bool operator==(const Snapped&) const = default;
};

enum class Playhead { Ignored, Included };
enum class Snapping { On, Off };

/// Snaps `t` to the nearest target within eight pixels at `zoom` (pixels per second; 0 or below counts as
/// 0.000001), the playhead at `playhead` seconds taking part when included. Of equally near targets (within
/// 1e-12 s) the earliest in the list wins, and the playhead never wins a tie. With snapping off, or nothing in
/// reach, `t` comes back with no target.
[[nodiscard]] Snapped snap_time(std::span<const SnapTarget> targets, Playhead with_playhead, Snapping snapping,
                                double t, double zoom, double playhead);

}  // namespace kavro_core::edits::snap

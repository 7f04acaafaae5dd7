// The closeness of times that the layout of an own-footage main track works with.
#pragma once

namespace kavro_core::own_track::detail {

/// Clips closer than this do not overlap.
inline constexpr double TOUCH = 0.000001;
/// A hole between two cuts longer than this becomes a gap cut.
inline constexpr double HOLE = 0.000001;

}  // namespace kavro_core::own_track::detail

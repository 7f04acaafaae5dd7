// The tolerances of the cut planning: times closer than these are the same time.
#pragma once

namespace kavro_run::timeline::cuts::detail {

inline constexpr double EPS = 1e-9;
inline constexpr double MERGE = 1e-6;

}  // namespace kavro_run::timeline::cuts::detail

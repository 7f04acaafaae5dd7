// Choosing pictures for the slots of the auto-video timeline: the random pick among equally good pictures.
#pragma once

#include <kavro_run/timeline.h>

#include <cstdint>
#include <span>

namespace kavro_run::timeline::place {

/// One of the pictures about as good as the first (same tier, or a score at most one below, or likewise
/// unchecked), drawn once from `state`. `pictures` must not be empty.
[[nodiscard]] const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state);

}  // namespace kavro_run::timeline::place

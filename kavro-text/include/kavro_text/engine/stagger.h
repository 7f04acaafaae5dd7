// Ranking the groups of a motion target for a stagger order, so that they start one after another.
#pragma once

#include "kavro_text/model.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kavro_text::engine::stagger {

using model::StaggerOrder;

/// What the ranking reads of one group: its index, its centre (0 at the left of the layout, 1 at the right)
/// and its pseudo-random value.
struct StaggerUnit {
    std::size_t index = 0;
    double center = 0;
    double random = 0;
};

struct Ranks {
    std::vector<std::size_t> ranks;  ///< one per unit, in the units' order; equal keys share a rank
    std::size_t top = 0;             ///< the largest rank
};

[[nodiscard]] Ranks stagger_ranks(std::span<const StaggerUnit> units, StaggerOrder order);

}  // namespace kavro_text::engine::stagger

#pragma once
// Retro primitives: film grain and video noise that change a set number of times a second, and the glitch of a
// broken digital signal on its schedule.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::retro {

[[nodiscard]] std::vector<PassSpec> grain(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> glitch(const Cx& cx);
/// floor(t × rate + 1e-9) for a rate in steps per second (at least 0.000001), modulo 4096.
[[nodiscard]] double bucket(double t, double rate);

}  // namespace kavro_qm::effects::prims::retro

#pragma once
// Retro primitives: film grain and video noise, projected film damage, videotape and broadcast faults, a tube
// screen, and the glitch of a broken digital signal. Their random choices are tied to step numbers (film frames,
// video fields, grain changes), so the damage holds still within a step and jumps between steps.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::retro {

[[nodiscard]] std::vector<PassSpec> grain(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> film(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> analog(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> crt(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> glitch(const Cx& cx);
/// The step number at a rate in steps per second (`step_number`), modulo 4096.
[[nodiscard]] double bucket(double t, double rate);

}  // namespace kavro_qm::effects::prims::retro

#pragma once
// Blur primitives: Gaussian and directional blur with a sharp area, zoom and spin blur, sharpen and glow.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::blur {

[[nodiscard]] std::vector<PassSpec> blur(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> radial_blur(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> sharpen(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> glow(const Cx& cx);
/// The factor of the "anim" envelope at the rate "animRate"; 1 for "constant".
[[nodiscard]] double anim_factor(const Cx& cx);

}  // namespace kavro_qm::effects::prims::blur

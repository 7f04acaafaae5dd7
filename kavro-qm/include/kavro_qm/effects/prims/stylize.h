#pragma once
// Drawn, printed and material looks: drawings and paintings made from edges, smoothing and posterizing, halftone
// screens and surface textures; one full-size pass each, their patterns made in the program from the header's
// noise.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::stylize {

[[nodiscard]] std::vector<PassSpec> stylize(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> halftone(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> texture(const Cx& cx);

}  // namespace kavro_qm::effects::prims::stylize

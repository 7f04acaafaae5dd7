#pragma once
// Graphics primitives: frames and cards around the picture (bars, borders, a film strip, instant photos and cards
// over a blurred copy of it), comic speed lines and sci-fi graphics (digital rain, grids, holograms, scanners, data),
// drawn over the picture.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::graphics {

[[nodiscard]] std::vector<PassSpec> frame(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> lines(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> scifi(const Cx& cx);

}  // namespace kavro_qm::effects::prims::graphics

#pragma once
// Distort primitives: camera motion, warps, mirrors and splits, pixelate and RGB split, one full-size pass each.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::distort {

[[nodiscard]] std::vector<PassSpec> transform(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> warp(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> mirror(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> pixelate(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> chroma(const Cx& cx);

}  // namespace kavro_qm::effects::prims::distort

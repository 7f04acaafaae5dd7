#pragma once
// Light and nature primitives: procedural light laid over the picture (leaks, sweeps, flares, rays, beams, star
// filters), particles, weather and star fields, atmosphere (fog, smoke, clouds, nebulae, caustics), fire, and electric
// energy (lightning, arcs, plasma, rings, lasers, portals); one full-size pass each, animated by the uniforms made here
// from the time.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::light {

[[nodiscard]] std::vector<PassSpec> light(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> particles(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> weather(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> atmosphere(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> fire(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> energy(const Cx& cx);

}  // namespace kavro_qm::effects::prims::light

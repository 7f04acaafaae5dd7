#pragma once
// Graphics primitives: frames and cards around the picture (bars, borders, a film strip, instant photos and cards
// over a blurred copy of it), comic speed lines and sci-fi graphics (digital rain, grids, holograms, scanners, data),
// drawn over the picture; and interface overlays painted on the CPU and laid over it.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::effects::prims::graphics {

[[nodiscard]] std::vector<PassSpec> frame(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> lines(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> scifi(const Cx& cx);
/// One "overlay" pass laying the painted picture over the input with the layer's opacity and blend.
[[nodiscard]] std::vector<PassSpec> hud(const Cx& cx);
/// Paints the chosen interface overlay ("rec" when the value is not a text).
void hud_overlay(Canvas& canvas, const Cx& cx, double w, double h);

}  // namespace kavro_qm::effects::prims::graphics

#pragma once
// Colour primitives: adjust, colour style, colour fill and vignette, one full-size pass each.

#include "kavro_qm/effects/registry.h"

#include <array>
#include <string_view>
#include <vector>

namespace kavro_qm::effects::prims::color {

[[nodiscard]] std::vector<PassSpec> adjust(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> color_style(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> fill(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> vignette(const Cx& cx);
/// A "#rrggbb" colour as three channels 0..1: every leading "#" removed, the rest read as one hexadecimal number
/// (black when it does not read or does not fit 32 bits).
[[nodiscard]] std::array<double, 3> hex(std::string_view text);

}  // namespace kavro_qm::effects::prims::color

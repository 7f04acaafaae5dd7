#pragma once
// The pass builders of each primitive family, in the order of the primitives file.

#include "kavro_qm/effects/registry.h"

#include <vector>

namespace kavro_qm::detail {

[[nodiscard]] std::vector<effects::Code> color_codes();
[[nodiscard]] std::vector<effects::Code> blur_codes();
[[nodiscard]] std::vector<effects::Code> distort_codes();
[[nodiscard]] std::vector<effects::Code> retro_codes();
[[nodiscard]] std::vector<effects::Code> stylize_codes();
[[nodiscard]] std::vector<effects::Code> light_codes();
[[nodiscard]] std::vector<effects::Code> graphics_codes();
[[nodiscard]] std::vector<effects::Code> time_codes();

}  // namespace kavro_qm::detail

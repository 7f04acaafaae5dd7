// The luma key of a clip ("luma"): the darker or the lighter parts of the picture made transparent.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/keying.h"

#include <optional>

namespace kavro_render::colour::luma {

namespace json = kavro_core::json;

// The key itself is a record of the core.
using kavro_core::keying::luma_json;
using kavro_core::keying::luma_of;
using kavro_core::keying::LumaKey;
using kavro_core::keying::set_luma;

/// The luma key as the colour pass reads it.
struct LumaParams {
    double level = 0;  ///< Rec. 709 luma (0..1) where the edge starts
    double soft = 0;   ///< signed edge width: positive clears what is darker than level, negative what is lighter
    bool operator==(const LumaParams&) const = default;
};

/// None when the key is off or its level is 0.
[[nodiscard]] std::optional<LumaParams> luma_params(const LumaKey& key);

}  // namespace kavro_render::colour::luma

// The chroma key of a clip ("chroma"): one colour made transparent, with the numbers the colour pass keys on.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/keying.h"

#include <optional>

namespace kavro_render::colour::chroma {

namespace json = kavro_core::json;

// The key itself is a record of the core.
using kavro_core::keying::chroma_json;
using kavro_core::keying::chroma_of;
using kavro_core::keying::ChromaKey;
using kavro_core::keying::is_hex;
using kavro_core::keying::set_chroma;

/// What the colour pass keys on: the key colour's chroma and the ramps around it.
struct KeyParams {
    double cb = 0, cr = 0;  ///< full-range BT.601 chroma of the key colour
    double norm = 1;        ///< 1 / max(|(cb, cr)|, 0.05)
    double i = 0;           ///< normalised distance up to which a pixel is removed
    double f = 0;           ///< width of the opacity ramp beyond i
    double p = 0;           ///< width of the colour ramp beyond i
    bool operator==(const KeyParams&) const = default;
};

/// None when the key is off or removes nothing.
[[nodiscard]] std::optional<KeyParams> key_params(const ChromaKey& key);

}  // namespace kavro_render::colour::chroma

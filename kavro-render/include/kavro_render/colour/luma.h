// The luma key of a clip ("luma"): the darker or the lighter parts of the picture made transparent.
#pragma once

#include "kavro_core/json.h"

#include <optional>

namespace kavro_render::colour::luma {

namespace json = kavro_core::json;

struct LumaKey {
    double level = 0;    ///< 0..100 whole: where on the brightness scale the removed part ends
    double soft = 0;     ///< 0..100 whole: edge softness
    bool light = false;  ///< true removes the lighter parts ("light"), false the darker ("dark")
    bool off = false;
    bool operator==(const LumaKey&) const = default;
};

/// The luma key as the colour pass reads it.
struct LumaParams {
    double level = 0;  ///< Rec. 709 luma (0..1) where the edge starts
    double soft = 0;   ///< signed edge width: positive clears what is darker than level, negative what is lighter
    bool operator==(const LumaParams&) const = default;
};

[[nodiscard]] std::optional<LumaKey> luma_of(const json::Object& item);
[[nodiscard]] json::Object luma_json(const LumaKey& key);
/// Stores the key under "luma" or removes it (swap removal).
void set_luma(json::Object& item, const std::optional<LumaKey>& key);
/// None when the key is off or its level is 0.
[[nodiscard]] std::optional<LumaParams> luma_params(const LumaKey& key);

}  // namespace kavro_render::colour::luma

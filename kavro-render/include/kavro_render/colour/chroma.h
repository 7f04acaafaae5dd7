// The chroma key of a clip ("chroma"): one colour made transparent, with the numbers the colour pass keys on.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavro_render::colour::chroma {

namespace json = kavro_core::json;

struct ChromaKey {
    std::string color;     ///< "#RRGGBB", upper case
    double intensity = 0;  ///< 0..100 whole: how far around the colour is removed
    double shadow = 0;     ///< 0..100 whole: how far the remaining colour cast is taken out
    double feather = 0;    ///< 0..100 whole: edge softness
    bool off = false;      ///< kept but not applied
    bool operator==(const ChromaKey&) const = default;
};

/// What the colour pass keys on: the key colour's chroma and the ramps around it.
struct KeyParams {
    double cb = 0, cr = 0;  ///< full-range BT.601 chroma of the key colour
    double norm = 1;        ///< 1 / max(|(cb, cr)|, 0.05)
    double i = 0;           ///< normalised distance up to which a pixel is removed
    double f = 0;           ///< width of the opacity ramp beyond i
    double p = 0;           ///< width of the colour ramp beyond i
    bool operator==(const KeyParams&) const = default;
};

[[nodiscard]] std::optional<ChromaKey> chroma_of(const json::Object& item);
[[nodiscard]] json::Object chroma_json(const ChromaKey& key);
/// Stores the key under "chroma" or removes it (swap removal).
void set_chroma(json::Object& item, const std::optional<ChromaKey>& key);
/// "#" and six hexadecimal digits, either case.
[[nodiscard]] bool is_hex(std::string_view text);
/// None when the key is off or removes nothing.
[[nodiscard]] std::optional<KeyParams> key_params(const ChromaKey& key);

}  // namespace kavro_render::colour::chroma

/*
 * Turns the user's chroma and luma key settings into the numbers a keyer computes with, giving
 * nothing when the key is off or its strength is not above zero.
 */
#include "detail/num.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/luma.h"

#include <cmath>

namespace kavro_render::colour {

namespace json = kavro_core::json;

namespace chroma {

std::optional<KeyParams> key_params(const ChromaKey& key) {
    // Written as !(x > 0) so that a NaN intensity also turns the key off.
    if (key.off || !(key.intensity > 0) || !is_hex(key.color)) return std::nullopt;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) rgb = rgb * 16 + static_cast<std::uint32_t>(detail::hex_digit(key.color[i]));
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    KeyParams p;
    p.cb = -0.168736 * r - 0.331264 * g + 0.5 * b;
    p.cr = 0.5 * r - 0.418688 * g - 0.081312 * b;
    // The floor of 0.05 keeps a grey key colour, whose cb and cr are near 0, from dividing by
    // zero.
    p.norm = 1 / std::max(std::sqrt(p.cb * p.cb + p.cr * p.cr), 0.05);
    p.i = key.intensity / 100;
    p.f = 0.02 + key.feather * 0.48 / 100;
    p.p = 0.02 + key.shadow * 0.78 / 100;
    return p;
}

}  // namespace chroma

namespace luma {

std::optional<LumaParams> luma_params(const LumaKey& key) {
    if (key.off || !(key.level > 0)) return std::nullopt;
    const double v = key.level * 0.6 / 100;
    const double soft = key.soft * 0.4 / 100 + 0.01;
    // Level 50 with soft 0 gives {0.3, 0.01}, or {0.7, -0.01} for a light key.
    return key.light ? LumaParams{1 - v, -soft} : LumaParams{v, soft};
}

}  // namespace luma

}  // namespace kavro_render::colour

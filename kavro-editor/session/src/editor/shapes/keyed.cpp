/*
 * Reads the colour a keyframed graphic property shows now, and writes a colour to such a property.
 * Among the key values a colour is a packed 24-bit number; callers see it as "#rrggbb" text.
 */
#include "kavro_editor/editor/shapes/keyed.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "kavro_core/key_values/props.h"
#include "kavro_core/key_values/resolve.h"
#include "kavro_editor/editor/keyframes.h"

namespace kavro_editor::editor::shapes {

namespace kv = kavro_core::key_values;

// The flag in the result tells whether the property has keys. It stays true when the shown value
// can't be used, and only the colour falls back then.
KeyedColour keyed_colour(const Session& s, std::string_view id, std::string_view property, std::string_view fallback) {
    const details::Target target = details::Layer{std::string(id)};
    const auto item = s.key_item(target);
    if (!item || !item->values.contains(keyframes::GRAPHIC)) return {false, std::string(fallback)};
    if (kv::keys_of(item->values, property).empty()) return {false, std::string(fallback)};
    const auto shown = s.shown_extra(target);
    const kavro_core::json::Value* g = shown ? shown->if_contains(keyframes::GRAPHIC) : nullptr;
    if (g == nullptr) return {true, std::string(fallback)};
    const auto c = kv::graphic_colour(*g, property);
    // The range is checked before the cast because converting NaN, a negative or an oversized
    // double to uint32 is undefined. A value of 255 gives "#0000ff".
    if (!c || !std::isfinite(*c) || *c < 0 || *c > 0xFFFFFF) return {true, std::string(fallback)};
    return {true, fmt::format("#{:06x}", static_cast<std::uint32_t>(*c))};
}

bool write_colour(Session& s, std::string_view id, std::string_view property, std::string_view colour,
                  std::string_view label, std::string_view merge_key) {
    // Only the seven character form passes, so a short "#fff" is refused before packing.
    if (colour.size() != 7) return false;
    const auto packed = kv::pack_hex(colour);
    if (!packed) return false;
    const std::pair<std::string, double> value{std::string(property), *packed};
    return s.write_values(details::Layer{std::string(id)}, {&value, 1}, label, merge_key);
}

}  // namespace kavro_editor::editor::shapes

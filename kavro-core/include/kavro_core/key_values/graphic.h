// A layer's key item (the values a keyed edit works on) carries a copy of the layer's drawn text or shape graphic
// under its own key, so the graphic's colours and sizes are keyed beside the layer's other properties.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::key_values {

/// The key of the drawn graphic inside a layer's key item.
inline constexpr std::string_view GRAPHIC = "__graphic";

/// The drawn graphic the key item carries, or null.
[[nodiscard]] inline const json::Value* graphic_in(const json::Object& item) { return item.if_contains(GRAPHIC); }
[[nodiscard]] inline json::Value* graphic_in(json::Object& item) { return item.if_contains(GRAPHIC); }
/// The key item carries a drawn graphic.
[[nodiscard]] inline bool holds_graphic(const json::Object& item) { return item.contains(GRAPHIC); }
/// Gives the key item a copy of the layer's drawn graphic.
inline void put_graphic(json::Object& item, const json::Value& graphic) { item[GRAPHIC] = graphic; }
/// Takes the drawn graphic out of the key item (the key removed, the other keys in their order), when it holds one.
[[nodiscard]] inline std::optional<json::Value> take_graphic(json::Object& item) {
    const auto it = item.find(GRAPHIC);
    if (it == item.end()) return std::nullopt;
    json::Value graphic = std::move(it->value());
    item.erase(it);
    return graphic;
}

}  // namespace kavro_core::key_values

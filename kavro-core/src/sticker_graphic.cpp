/*
 * Reads sticker details from a visual's graphic value, treating one that is absent or not an
 * object as having none.
 */
#include "kavro_core/sticker_graphic.h"

namespace kavro_core::sticker_graphic {
namespace {

const json::Object* sticker_graphic_object(const model::Visual& visual) {
    const json::Value* g = model::graphic(visual);
    return g != nullptr ? g->if_object() : nullptr;
}

}  // namespace

std::optional<Animated> animated_of(const model::Visual& visual) {
    const json::Object* g = sticker_graphic_object(visual);
    // A missing "kind" compares unequal too, so it also ends here.
    if (g == nullptr || json::str_of(*g, "kind") != ANIMATED_KIND) return std::nullopt;
    // The pointer g is passed on, not a copy; "play" counts only when it is exactly "once".
    return Animated{g, json::str_of(*g, "set"), json::str_of(*g, "play") == std::optional<std::string_view>("once")};
}

std::optional<std::string_view> graphic_name(const model::Visual& visual) {
    const json::Object* g = sticker_graphic_object(visual);
    return g != nullptr ? json::str_of(*g, "name") : std::nullopt;
}

}  // namespace kavro_core::sticker_graphic

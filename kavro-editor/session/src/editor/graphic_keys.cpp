/*
 * Reads the keyed colour or number of a graphic layer as it shows at the playhead, and writes new
 * ones through the session. Both readers go through one lookup that tells an unkeyed property from
 * a keyed one without a readable graphic, and they hand back the caller's fallback where no usable
 * value is found. A colour is packed into a number before it is written, so both writers end in
 * the same session call.
 */
#include "kavro_editor/editor/graphic_keys.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "kavro_core/key_values/props.h"
#include "kavro_core/key_values/resolve.h"
#include "kavro_editor/editor/keyframes.h"

namespace kavro_editor::editor::graphic_keys {

namespace kv = kavro_core::key_values;

namespace {

// The graphic layer `id` shows at the playhead when `property` is keyed; `keyed` false when it is not.
struct Shown {
    bool keyed = false;
    std::optional<kavro_core::json::Value> graphic;
};

Shown shown_graphic(const Session& s, std::string_view id, std::string_view property) {
    const details::Target target = details::Layer{std::string(id)};
    const auto item = s.key_item(target);
    if (!item || !kv::holds_graphic(item->values)) return {};
    // A property without keys stops here, before the shown values are asked for; past this line
    // `keyed` is true even when no graphic is found.
    if (kv::keys_of(item->values, property).empty()) return {};
    const auto shown = s.shown_extra(target);
    const kavro_core::json::Value* g = shown ? kv::graphic_in(*shown) : nullptr;
    return {true, g != nullptr ? std::optional(*g) : std::nullopt};
}

}  // namespace

bool has_graphic(const Session& s, std::string_view id) {
    const auto item = s.key_item(details::Layer{std::string(id)});
    return item && kv::holds_graphic(item->values);
}

KeyedColour keyed_colour(const Session& s, std::string_view id, std::string_view property, std::string_view fallback) {
    const Shown shown = shown_graphic(s, id, property);
    if (!shown.graphic) return {shown.keyed, std::string(fallback)};
    const auto c = kv::graphic_colour(*shown.graphic, property);
    // The range check must come before the cast, since converting a NaN or out-of-range double to
    // an integer is undefined. A fraction is cut off: 255.7 gives #0000ff.
    if (!c || !std::isfinite(*c) || *c < 0 || *c > 0xFFFFFF) return {true, std::string(fallback)};
    return {true, fmt::format("#{:06x}", static_cast<std::uint32_t>(*c))};
}

KeyedNumber keyed_number(const Session& s, std::string_view id, std::string_view property, double fallback) {
    const Shown shown = shown_graphic(s, id, property);
    if (!shown.graphic) return {shown.keyed, fallback};
    const auto v = kv::graphic_number(*shown.graphic, property);
    return {true, v && std::isfinite(*v) ? *v : fallback};
}

bool write_colour(Session& s, std::string_view id, std::string_view property, std::string_view colour,
                  std::string_view label, std::string_view merge_key) {
    // Seven characters is the length of the #rrggbb form that keyed_colour returns; other lengths
    // are refused before parsing.
    if (colour.size() != 7) return false;
    const auto packed = kv::pack_hex(colour);
    if (!packed) return false;
    return write_number(s, id, property, *packed, label, merge_key);
}

bool write_number(Session& s, std::string_view id, std::string_view property, double value, std::string_view label,
                  std::string_view merge_key) {
    if (!std::isfinite(value)) return false;
    const std::pair<std::string, double> v{std::string(property), value};
    return s.write_values(details::Layer{std::string(id)}, {&v, 1}, label, merge_key);
}

}  // namespace kavro_editor::editor::graphic_keys

// The graphic of a sticker layer that plays ("kind": "animated"): the set it comes from ("own" for stickers made
// from the user's files), its name and whether it plays once. Members are viewed in place as stored.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <optional>
#include <string_view>

namespace kavro_core::sticker_graphic {

inline constexpr std::string_view ANIMATED_KIND = "animated";

struct Animated {
    const json::Object* stored = nullptr;  ///< the graphic as stored, never null in a read sticker
    std::optional<std::string_view> set;   ///< "set": "own", "noto" …
    bool plays_once = false;               ///< "play" is "once"; otherwise it repeats
};

/// The visual's graphic when it is an animated sticker's; none for any other visual.
[[nodiscard]] std::optional<Animated> animated_of(const model::Visual& visual);

/// The "name" text of the visual's graphic object, whatever its kind; none when it has none.
[[nodiscard]] std::optional<std::string_view> graphic_name(const model::Visual& visual);

}  // namespace kavro_core::sticker_graphic

// Caption animation definitions of the content library: which slot an animation fills, the built-in
// implementation that plays it, its default length and its parameters.
#pragma once

#include "kavro_text/captions/anims/fx.h"
#include "kavro_text/captions/checks.h"

#include <boost/json/fwd.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::captions::anims {

/// An adjustable parameter of a definition.
struct ParamInfo {
    std::string key, label;
    double min = 0, max = 0, step = 0, fallback = 0;
    bool operator==(const ParamInfo&) const = default;
};

struct AnimDef {
    std::string id;  ///< the slot, a hyphen and a lower-case name ("in-pop")
    std::string name;
    std::string status;  ///< "implemented" and "approximation" are offered
    std::string description;
    std::string impl;  ///< the implementation name the slot's resolver looks up
    std::vector<ParamInfo> parameters;
    std::string type;     ///< "in", "out", "loop" or "word"
    Params params;        ///< handed to the implementation
    double duration = 0;  ///< seconds, the default length of an entrance or exit
    bool operator==(const AnimDef&) const = default;

    /// Whether the captions panel may offer it: its status is offered and its implementation resolves.
    [[nodiscard]] bool offered() const;
};

/// Definitions by id.
using AnimDefs = std::map<std::string, AnimDef, std::less<>>;

/// The prefix of the app ids of caption animation items.
inline constexpr std::string_view ANIM_ITEM_PREFIX = "anim:caption:";

using checks::caption_anim_slot_of;

/// The definition of a library item: its app id must be the prefix and the definition's id, and its JSON a
/// {"definition": {...}} whose id, type, impl, name, finite duration and finite params all read; nothing
/// otherwise.
[[nodiscard]] std::optional<AnimDef> anim_def_of(std::string_view item_id, const boost::json::value& item);

}  // namespace kavro_text::captions::anims

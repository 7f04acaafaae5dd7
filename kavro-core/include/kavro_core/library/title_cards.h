// The elements of a title template's scene as the library's cards draw them: an element's type, id, look, clock,
// size and placement ({"x", "y", "scale", "rotation", "boxWidth"} as fractions of the scene and degrees). Numbers
// are any JSON number as stored (not checked for being finite) and texts are viewed in place, so the scene outlives
// what is read from it. Library items are never rewritten here.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::library::title_cards {

struct ElementParts {
    /// "type", "id", "lookId" and "text" (a title's words) when each is a string.
    std::optional<std::string_view> type, id, look_id, text;
    /// "placement" as stored, of any type.
    const json::Value* placement = nullptr;
    /// "start", "end", "width" and "height" when each is a JSON number.
    std::optional<double> start, end, width, height;
};

/// The members of a scene element; an element that is not an object has none.
[[nodiscard]] ElementParts element_of(const json::Value& element);

struct PlacementParts {
    /// "x", "y", "scale", "rotation" and "boxWidth" when each is a JSON number.
    std::optional<double> x, y, scale, rotation, box_width;
};

/// The members of an element's placement; a placement that is not an object has none.
[[nodiscard]] PlacementParts placement_of(const json::Value& placement);

/// Whether a motion slot of an element names its motion: an object whose "id" is a string.
[[nodiscard]] bool names_motion(const json::Value& slot);

}  // namespace kavro_core::library::title_cards

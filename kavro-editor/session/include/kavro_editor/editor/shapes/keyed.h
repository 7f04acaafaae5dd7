#pragma once
// The keyable colours of a live shape layer ("shape.fill", the solid fill, and "shape.stroke", the outline's
// colour): whether one has keyframes and the colour it shows at the playhead, and a picked colour written as a
// keyframe at the playhead.

#include <string>
#include <string_view>

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::shapes {

/// The property names of a shape's keyable colours.
inline constexpr std::string_view FILL_COLOUR = "shape.fill";
inline constexpr std::string_view STROKE_COLOUR = "shape.stroke";

/// Whether a colour property is keyed, and the colour to show ("#rrggbb").
struct KeyedColour {
    bool keyed = false;
    std::string colour;
    bool operator==(const KeyedColour&) const = default;
};

/// The colour `property` of layer `id` shows at the playhead: (false, `fallback`) when it has no keyframes,
/// (true, the colour at the playhead) when it has, falling back to `fallback` when the shown graphic holds none.
[[nodiscard]] KeyedColour keyed_colour(const Session& s, std::string_view id, std::string_view property,
                                       std::string_view fallback);

/// Writes `colour` ("#rrggbb" in either case) as a keyframe of `property` at the playhead, one undo step `label`
/// folded by `merge_key`. A colour of any other form writes nothing; the session says why when the playhead is off
/// the layer or the value holds its most keys. True when a step was made.
bool write_colour(Session& s, std::string_view id, std::string_view property, std::string_view colour,
                  std::string_view label, std::string_view merge_key);

}  // namespace kavro_editor::editor::shapes

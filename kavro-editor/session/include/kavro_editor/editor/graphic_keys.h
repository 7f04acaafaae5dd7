#pragma once
// The keyable values of a live layer's graphic (a title's "text.size" and "text.color", a shape's "shape.fill" and
// "shape.stroke"): whether one has keyframes and the value it shows at the playhead, and a value the user sets
// written as a keyframe at the playhead.

#include <string>
#include <string_view>

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::graphic_keys {

/// Whether a colour property is keyed, and the colour to show ("#rrggbb").
struct KeyedColour {
    bool keyed = false;
    std::string colour;
    bool operator==(const KeyedColour&) const = default;
};

/// Whether a number property is keyed, and the number to show.
struct KeyedNumber {
    bool keyed = false;
    double value = 0;
    bool operator==(const KeyedNumber&) const = default;
};

/// Whether layer `id` has keyable graphic values at all (a live title, shape or chart layer).
[[nodiscard]] bool has_graphic(const Session& s, std::string_view id);

/// The colour `property` of layer `id` shows at the playhead: (false, `fallback`) when it has no keyframes,
/// (true, the colour at the playhead) when it has, falling back to `fallback` when the shown graphic holds none.
[[nodiscard]] KeyedColour keyed_colour(const Session& s, std::string_view id, std::string_view property,
                                       std::string_view fallback);

/// The number `property` of layer `id` shows at the playhead, as `keyed_colour` does for colours.
[[nodiscard]] KeyedNumber keyed_number(const Session& s, std::string_view id, std::string_view property,
                                       double fallback);

/// Writes `colour` ("#rrggbb" in either case) as a keyframe of `property` at the playhead, one undo step `label`
/// folded by `merge_key`. A colour of any other form writes nothing; the session says why when the playhead is off
/// the layer or the value holds its most keys. True when a step was made.
bool write_colour(Session& s, std::string_view id, std::string_view property, std::string_view colour,
                  std::string_view label, std::string_view merge_key);

/// Writes `value` as a keyframe of `property` at the playhead, as `write_colour` does.
bool write_number(Session& s, std::string_view id, std::string_view property, double value, std::string_view label,
                  std::string_view merge_key);

}  // namespace kavro_editor::editor::graphic_keys

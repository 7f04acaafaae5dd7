#pragma once
// The keyable colours of a live shape layer ("shape.fill", the solid fill, and "shape.stroke", the outline's
// colour).

#include <string>
#include <string_view>

#include "kavro_editor/editor/graphic_keys.h"

namespace kavro_editor::editor::shapes {

/// The property names of a shape's keyable colours.
inline constexpr std::string_view FILL_COLOUR = "shape.fill";
inline constexpr std::string_view STROKE_COLOUR = "shape.stroke";

/// The keyed colours are read and written through the graphic keys every live layer shares.
using graphic_keys::keyed_colour;
using graphic_keys::KeyedColour;
using graphic_keys::write_colour;

}  // namespace kavro_editor::editor::shapes

#pragma once
// The state of the editor's one colour popup, kept in the text panel state so that every colour box shares it
// and at most one popup is open in the whole editor. The colour box and the popup are in
// "kavro_editor/editor/text/colour.h".

#include <cstdint>
#include <string>

#include "kavro_editor/ui.h"

namespace kavro_editor::editor::text::colour {

/// The open popup: the owning box, the colour text, the box's rectangle and the colour as HSV.
struct ColourPop {
    std::string id;   ///< id of the colour box that owns the popup
    std::string hex;  ///< "#rrggbb" after a pick, a drag or an accepted typed value; else the typed text, lower-cased
    ui::Rect anchor;  ///< the owning box's rectangle, refreshed every frame the box is drawn
    float hue = 0;    ///< degrees, 0 up to (not including) 360
    float sat = 0;    ///< 0–1
    float val = 0;    ///< 0–1
    std::uint8_t drag = 0;  ///< 0 none, 1 the saturation/brightness area changed the colour, 2 the hue strip did
    bool operator==(const ColourPop&) const = default;
};

}  // namespace kavro_editor::editor::text::colour

#pragma once
// The details panel of a sticker layer, with a Sticker and a Motion tab: its name and, for an animated sticker,
// whether it repeats or plays once (one undo step), then the Transform and Blend cards every layer has; the Motion
// tab holds the layer's built-in animations.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

struct MotionParts;

/// Draws the panel of sticker layer `id` in `rect`; `number` is the layer's track number, for the undo labels.
/// `layer_tab` is the tab shown; the sliders step by `motion.shift_step`.
void sticker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                   const MotionParts& motion, std::size_t& layer_tab, std::string_view id, std::uint64_t number);

}  // namespace kavro_editor::editor::details

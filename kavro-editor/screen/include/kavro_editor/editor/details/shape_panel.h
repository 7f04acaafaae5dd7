#pragma once
// The details panel of a shape layer, with a Shape and a Motion tab. The Shape tab holds the shape's card — its
// fill (none, a colour, a linear gradient or a pattern, with its opacity), its outline (colour, weight, style,
// opacity and, on an open path, its caps), the corner rounding of a rectangle and its drop shadow — and then the
// Transform and Blend cards every layer has. The fill and outline colours are keyable. Controls collect at most one
// change a frame (the last one drawn wins), written once after the card is drawn as one undo step; a slider drag or
// a colour drag folds into the step its first change made. The Motion tab holds the layer's built-in animations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {
struct MotionParts;
}

namespace kavro_editor::editor::details {

/// The tabs of the shape and sticker panels; the chosen one is `DetailsUi::layer_tab`.
inline constexpr std::array<std::string_view, 2> LAYER_TABS = {"Shape", "Motion"};

/// Draws the panel of shape layer `id` in `rect`; `number` is the layer's track number, for the undo labels.
/// `layer_tab` is the tab shown, `text_ui` holds the colour popups; the sliders step by `motion.shift_step`.
void shape_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                 const MotionParts& motion, std::size_t& layer_tab, TextUi& text_ui, std::string_view id,
                 std::uint64_t number);

/// The Transform, Blend and Motion blur cards of layer `id` at (x, y), `width` wide; the height used.
float layer_sections(const ui::Ui& ui, const tokens::Ed& ed, Session& session, std::uint32_t shift_step,
                     std::string_view id, std::uint64_t number, float x, float y, float width);

/// The built-in animations of `target` in a card at (x, y), `width` wide; the height used.
float motion_card(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const MotionParts& motion,
                  const Target& target, float x, float y, float width);

}  // namespace kavro_editor::editor::details

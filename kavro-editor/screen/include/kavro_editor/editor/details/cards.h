#pragma once
// The cards of a visual clip's Picture page: Transform, Blend, Frame and Crop, and the rows they hold (flip and
// align, blend mode, shadow). Each section is given its top-left corner and width, draws downward and returns
// the height it used; every change goes through the session's edit target.

#include <cstdint>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Playback;
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::pin_edit {
struct PinEditUi;
}

namespace kavro_editor::editor::details {

/// Scale, position and rotation, each keyable, the reset button and the flip and align row. `number` is the cut's
/// number or the layer's track number, for the undo labels; `shift_step` the steps of one Shift+arrow on a slider.
float transform_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                        const Target& target, const kavro_core::json::Object& values, std::uint64_t number, float x,
                        float y, float w);
/// Opacity, keyable, and for a layer the blend mode.
float blend_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                    const Target& target, const kavro_core::json::Object& values, std::uint64_t number, float x,
                    float y, float w);
/// The flip buttons and the six align buttons: 38 points.
float flip_align(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Target& target, float x, float y);
/// The caption "Mode" and twelve blend tiles: 126 points.
float blend_mode(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Target& target,
                 const kavro_core::json::Object& values, float x, float y, float w);
/// Round corners, the corner pin (edited on the picture through `pin`, which stops play first; and its reset) and
/// the drop shadow. `text_ui` holds the colour popups.
float frame_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                    Playback& playback, pin_edit::PinEditUi& pin, TextUi& text_ui, const Target& target,
                    const kavro_core::json::Object& values, float x, float y, float w);
/// A shadow switch and, while on, its colour and four sliders: 34 points off, 204 on.
float shadow_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step, TextUi& text_ui,
                  const Target& target, const kavro_core::json::Object& values, std::string_view key,
                  std::string_view title, std::string_view prefix, float x, float y, float w);
/// Four crop sliders and the reset button: 160 points.
float crop_section(const ui::Ui& ui, const tokens::Ed& ed, Session& state, std::uint32_t shift_step,
                   const Target& target, const kavro_core::json::Object& values, float x, float y, float w);

}  // namespace kavro_editor::editor::details

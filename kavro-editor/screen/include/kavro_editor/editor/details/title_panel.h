#pragma once
// The details panel of a title: the Text page (words box, font picker and list with own fonts, size, weight, the
// fill colour with saved and brand colours, outline, shadow, the text effects section, styling selected words,
// saving the style as a preset and giving it to every title on the track) and the Motion page (the entrance and
// the loop). Every change is one undo step; typing and drags fold into the step their first change made.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// The title panel of layer `id` in `rect`, editing through `state`; its colour popups, font list and own state
/// live in `tui`, and a Shift+arrow on its sliders takes `shift_step` steps.
void title_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state, TextUi& tui,
                 std::uint32_t shift_step, std::string_view id);

}  // namespace kavro_editor::editor::details

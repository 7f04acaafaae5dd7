#pragma once
// Moving the keyboard focus into a text field from elsewhere: a start chip that asks the person to type or paste.

#include <cstdint>

#include "kavro_editor/ui.h"

namespace kavro_editor::widgets {

/// Gives the keyboard focus to the text field drawn next in this frame (`text_edit` or `text_area`), and asks for the
/// next frame, in which the focus arrives. A text area whose Enter leaves takes it with its caret at the end of its
/// text and nothing selected (a click into it selects its whole text). UI thread only.
void focus_next_field(const ui::Ui& ui);

/// Gives the keyboard back to the one-line field `id` (a `text_edit` of the same area) when it is drawn in the next
/// frame, with the caret and selection it had when it last held the keyboard: for a control beside a field that is
/// clicked while typing (a click anywhere takes the keyboard from the field), so typing goes on where it was. A field
/// whose text changed since then takes the keyboard as a newly focused field does. UI thread only.
void give_keyboard_back(const ui::Ui& ui, std::uint32_t id);

}  // namespace kavro_editor::widgets

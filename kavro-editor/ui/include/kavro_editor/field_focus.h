#pragma once
// Moving the keyboard focus into a text field from elsewhere: a start chip that asks the person to type or paste.

#include "kavro_editor/ui.h"

namespace kavro_editor::widgets {

/// Gives the keyboard focus to the text field drawn next in this frame (`text_edit` or `text_area`), and asks for the
/// next frame, in which the focus arrives. UI thread only.
void focus_next_field(const ui::Ui& ui);

}  // namespace kavro_editor::widgets

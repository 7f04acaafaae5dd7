#pragma once
// The details panel of a sticker layer: its name and, for an animated sticker, whether it repeats or plays once
// (one undo step).

#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// Draws the panel of sticker layer `id` in `rect`.
void sticker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, std::string_view id);

}  // namespace kavro_editor::editor::details

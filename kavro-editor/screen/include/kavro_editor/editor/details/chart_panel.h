#pragma once
// The details panel of a chart layer: its type, and its data table (row and column names, values, rows and
// columns added or removed, a table pasted from a spreadsheet). Each change is one undo step.

#include <string_view>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::details {

/// Draws the panel of chart layer `id` in `rect`.
void chart_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state, std::string_view id);

}  // namespace kavro_editor::editor::details

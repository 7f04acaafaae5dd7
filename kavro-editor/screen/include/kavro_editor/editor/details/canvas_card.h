#pragma once
// The Canvas card of a main-track cut: what shows behind its picture (the project's background, black, a colour,
// a blurred copy of itself) and "Apply to all".

#include <cstddef>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// The card's rows for cut `index` at (x, y), `width` wide; the height used.
float canvas_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, std::size_t index, float x, float y,
                     float width);

}  // namespace kavro_editor::editor::details

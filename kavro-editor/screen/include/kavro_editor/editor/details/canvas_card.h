#pragma once
// The Canvas card of a main-track cut: what shows behind its picture (the project's background, black, a colour,
// a blurred copy of itself, a picture of the user's own) and "Apply to all".

#include <cstddef>
#include <optional>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
struct TextUi;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// The card's rows for cut `index` at (x, y), `width` wide; the height used. The colour box uses the editor's one
/// colour popup and saved colours (`text`); asking for a picture sets `picture_request` to the cut, which the
/// editor screen serves with `serve_canvas_picture`.
float canvas_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, TextUi& text,
                     std::optional<std::size_t>& picture_request, std::size_t index, float x, float y, float width);

/// Takes the card's picture request (`picture_request`), if any: asks for a picture, brings it into the project and
/// sets it behind the cut asked for, as one step "Canvas". Nothing when the dialog is cancelled or the file is no
/// picture.
void serve_canvas_picture(const Services& host, Session& session, std::optional<std::size_t>& picture_request);

}  // namespace kavro_editor::editor::details

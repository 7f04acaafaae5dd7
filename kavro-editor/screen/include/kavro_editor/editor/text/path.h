#pragma once
// Drawing the line a title's words follow, over the player picture: while the title panel's "Draw path" is on, each
// drag over the picture replaces the title's path (one undo step a stroke), the stored path shows dashed, and
// Escape, "Done", play or another selection ends the mode.

#include <cstdint>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct TextUi;
namespace handles {
struct DrawnSizes;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::text::path {

/// The hint shown over the picture while drawing.
inline constexpr std::string_view HINT =
    "Drag in the player to draw the line the words follow \u2014 Esc or Done to stop";

/// What the picture shows this frame: the sizes the player drew its layers at, the frame shown, whether it plays.
struct Shown {
    const handles::DrawnSizes& drawn;
    std::int64_t frame = 0;
    bool playing = false;
};

/// One frame of drawing mode over the picture rectangle `picture`; true when it owns the picture this frame. The
/// mode and the stroke being drawn are `text`'s (`TextUi::path_drawing`, `path_points`); a stroke changes the title
/// through `session`. `escape`: Escape was pressed in this frame.
bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& session, TextUi& text,
           const Shown& shown, bool escape);

}  // namespace kavro_editor::editor::text::path

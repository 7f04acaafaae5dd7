#pragma once
// The find and replace bar at the top of the Text tab: the find box with Match case, the "{n} of {count}" place,
// the stepping buttons and Close, then the replace box with Replace and Replace all, over titles and captions.

namespace kavro_editor::ui {
class Ui;
}
namespace kavro_editor::editor {
class EditorState;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::text::find {

/// The height of the open bar.
inline constexpr float OPEN_HEIGHT = 80;

/// Draws the bar from (x, y) to the right edge `right` while it is open; the height it takes (0 when closed).
float bar(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, EditorState& state);

}  // namespace kavro_editor::editor::text::find

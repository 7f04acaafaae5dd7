#pragma once
// The find and replace bar at the top of the Text tab: the find box with Match case, the "{n} of {count}" place,
// the stepping buttons and Close, then the replace box with Replace and Replace all, over titles and captions.

#include <cstddef>

namespace kavro_editor::ui {
class Ui;
}
namespace kavro_editor::editor {
class Session;
struct TextUi;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::text::find {

/// The height of the open bar.
inline constexpr float OPEN_HEIGHT = 80;

/// Draws the bar from (x, y) to the right edge `right` while the Text tab's `text` has it open; the height it takes
/// (0 when closed). A caption found on `caption_track` (the captions panel's shown track) is picked as its row.
float bar(const ui::Ui& ui, const tokens::Ed& ed, float x, float y, float right, Session& state, TextUi& text,
          std::size_t caption_track);

}  // namespace kavro_editor::editor::text::find

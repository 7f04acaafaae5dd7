#pragma once
// The media bin panel: the project's imported pictures, clips and sounds in folders, as tiles or rows, with its
// header (import, new folder, list or grid, sort, filter), folder crumbs and tiles, menus, and drags into folders or
// onto the timeline. What the bin holds and every change to it are the session's (`Session`, "Media bin"); the
// panel keeps only how it is drawn and what the pointer is doing.

#include <string>

#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::bin_panel {

/// Whether the bin holds nothing at all: no media, no sound, no folder.
[[nodiscard]] bool bin_is_empty(const EditorState& state);

/// Draws the bin in `area` and applies what the user did in it.
void bin_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state);

/// The previewed bin item over the player's picture `picture`: its frame at the preview clock from the media cache
/// (its thumbnail until the frame is there) and the badge "Not in the video yet". A new timeline pick or playback
/// ends the preview. True when it drew.
bool preview_layer(const ui::Ui& ui, const ui::Rect& picture, EditorState& state);

/// "02:05" for 125.9 seconds.
[[nodiscard]] std::string clock_text(double seconds);

}  // namespace kavro_editor::editor::bin_panel

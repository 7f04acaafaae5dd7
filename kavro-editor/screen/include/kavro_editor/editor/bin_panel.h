#pragma once
// The media bin panel: the project's imported pictures, clips and sounds in folders, as tiles or rows, with its
// header (import, new folder, list or grid, sort, filter), folder crumbs and tiles, menus, and drags into folders or
// onto the timeline. What the bin holds and every change to it are the session's (`Session`, "Media bin"); the
// panel keeps only how it is drawn and what the pointer is doing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/audio_tab.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Playback;
class Session;
struct BinUi;
struct MediaDrag;
struct Services;
namespace media {
class EditorMedia;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::bin_panel {

/// What the panel works with beside the session (which holds what the bin holds).
struct Parts {
    BinUi& bin;                            ///< how the panel is drawn and what the pointer is doing
    bool& list;                            ///< shown as rows, else as tiles (the edit settings keep it)
    media::EditorMedia& media;             ///< the items' thumbnails and frames
    const Playback& playback;              ///< playing ends a hover preview
    std::optional<MediaDrag>& media_drag;  ///< a picture or clip dragged towards the timeline
    audio::Parts audio;                    ///< listening to the bin's sounds, taking them out, dragging them
};

/// What a click on an empty bin's start card asks for.
enum class StartAnswer : std::uint8_t {
    DropZone = 0,      ///< the import dialog
    ImportFolder = 1,  ///< the folder import
    StockLibrary = 2,
    FromLink = 3,
    RecordVoice = 4,
    Favourites = 5,
    Yours = 6,
};

/// The start card of an empty bin in `r`: a drop zone opening the import dialog ("Drop to import" while files are
/// dragged over the window) and, where there is room, six shortcuts under "No media? Start with these". A tall
/// rectangle (334 or more) gets a wide zone, a shorter one a zone of one tile with its hint beside or below it. What
/// was clicked this frame; none: nothing.
[[nodiscard]] std::optional<StartAnswer> empty_bin(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r);

/// `words` broken at spaces into lines that stay within `width` in the hint's face (a word wider than it stays
/// alone on its line).
[[nodiscard]] std::vector<std::string> wrap_words(const ui::Ui& ui, std::string_view words, float width);

/// Whether the bin holds nothing at all: no media, no sound, no folder.
[[nodiscard]] bool bin_is_empty(const Session& session);

/// Draws the bin in `area` and applies what the user did in it.
void bin_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& session,
               const Parts& parts);

/// The previewed bin item over the player's picture `picture`: its frame at the preview clock from the media cache
/// (its thumbnail until the frame is there) and the badge "Not in the video yet". A new timeline pick or playback
/// ends the preview. True when it drew.
bool preview_layer(const ui::Ui& ui, const ui::Rect& picture, Session& session, const Parts& parts);

/// "02:05" for 125.9 seconds.
[[nodiscard]] std::string clock_text(double seconds);

}  // namespace kavro_editor::editor::bin_panel

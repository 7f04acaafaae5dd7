#pragma once
// The all-media view of the media panel: every picture and clip the project uses (or the user's favourites, or the
// media the editor made), with a search box, a kind filter, a star on stock media, a mark on media whose file went
// missing with a way to point it at another file, and copying linked media into the project. The lists and the
// edits are the session's and kavro-core's; this draws them and turns clicks into requests and commands.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kavro_core/media_views.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
namespace commands {
class Table;
}
namespace media {
class EditorMedia;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::all_media {

/// How many tiles the view shows before "Show {} more".
inline constexpr std::size_t PAGE = 120;
/// How often the files of a shown view are looked at again (a file renamed or put back outside the program).
inline constexpr std::chrono::seconds RECHECK_EVERY{2};

/// What the view keeps across frames for the open project.
struct AllMediaUi {
    std::string search;
    kavro_core::media_views::KindFilter kind = kavro_core::media_views::KindFilter::All;
    std::size_t shown = PAGE;
    /// The media whose "Find file…" was clicked; `serve` asks for the file.
    std::optional<std::string> relink_target;
    /// Whether the view was drawn in the last frame (its files are then kept looked at).
    bool drawn = false;
    /// The edit count and the time of the last check started.
    std::optional<std::uint64_t> checked_edit;
    std::optional<std::chrono::steady_clock::time_point> checked_at;  ///< on the session's clock
};

/// Draws view `view` of the media panel (0 all media, 1 favourites, 2 made media) into `rect`, when it is one of
/// them; other views draw nothing here. `page` is the view's own state, `media` gives the tiles' thumbnails and
/// `commands` runs the copy row's commands.
void panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
           AllMediaUi& page, media::EditorMedia& media, const commands::Table& commands, std::uint8_t view);

/// The card shown for a visual whose file is missing, with "Find file…", which records the visual's id in
/// `relink_target` (the view's `AllMediaUi::relink_target`, served by `serve`). Draws nothing when the file is
/// there. The height used.
float relink_section(const ui::Ui& ui, const tokens::Ed& ed, const Session& state,
                     std::optional<std::string>& relink_target, const kavro_core::model::Visual& visual, float x,
                     float y, float width);

/// Once a frame, drawn or not: takes what the media jobs finished, keeps the shown view's file check fresh and asks
/// for the file of a relink that was clicked.
void serve(const Services& host, Session& state, AllMediaUi& page);

}  // namespace kavro_editor::editor::all_media

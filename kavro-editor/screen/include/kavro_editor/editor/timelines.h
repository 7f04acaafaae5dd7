#pragma once
// The project's named timelines in the editor. The open timeline sits in the document's ordinary places, so that
// everything else sees a project of one timeline; the others are stored whole in the project and swapped in when
// opened. Each keeps its own undo history and playhead while the editor is open. Opening another timeline is not
// an edit: it makes no undo step and cannot be undone. Refusals are said as one status line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/timelines.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timelines_ui.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::timelines {

/// What opening another timeline works with beside the session.
struct Parts {
    TimelinesUi& ui;              ///< the tabs row and the histories, playheads and states of the timelines left
    std::size_t& captions_track;  ///< the Captions tab's shown track: the first again in another timeline
    double& zoom;                 ///< the timeline zoom: 0 (fit on the next frame) in another timeline
};

/// Most timelines a project holds.
inline constexpr std::size_t MAX_TIMELINES = kavro_core::timelines::MAX_STORED + 1;

/// Whether `add` copies the open timeline or starts an empty one.
enum class Copy : std::uint8_t { No, Yes };

/// The tabs in order, read from the live document (cheap enough for every frame).
[[nodiscard]] std::vector<kavro_core::timelines::Tab> list(const Session& session);
/// How many timelines the project has.
[[nodiscard]] std::size_t count(const Session& session);
/// The open timeline's name when the project has two or more timelines; none otherwise.
[[nodiscard]] std::optional<std::string> open_name(const Session& session);

/// Opens timeline `id`: its part goes into the document, its undo history and playhead come back, the pick is
/// cleared and the view fits it. False for the open timeline, an unknown id, or a timeline that does not validate
/// ("That timeline can't be opened. {reason}").
bool switch_to(Session& session, const Parts& parts, std::string_view id);
/// Opens the first pinned timeline that is not open; false when there is none.
bool open_pinned(Session& session, const Parts& parts);
/// Adds a timeline as the last tab and opens it: empty with the open one's frame settings, or a copy of it named
/// "{name} copy". Refused in a project not made by hand ("A video made by Kavro AI keeps one timeline for now.")
/// and at twenty timelines ("Maximum timelines reached").
bool add(Session& session, const Parts& parts, Copy copy);
/// Renames timeline `id` to the trimmed text; false for an invalid or unchanged name or an unknown id.
bool rename(Session& session, std::string_view id, std::string_view text);
/// Pins timeline `id` and unpins the others, or unpins it when it is pinned; false for an unknown id.
bool pin(Session& session, std::string_view id);
/// Deletes timeline `id` ("Deleted {name}"); deleting the open one opens the tab after it (before it when it was
/// last). Refused for the only timeline ("A project keeps at least one timeline.").
bool remove(Session& session, const Parts& parts, std::string_view id);
/// Starts a new timeline with the pictures and clips picked in the media bin on its main track (that is its first
/// undo step), a picture lasting `photo_seconds`. Says "Pick pictures or clips in Media first." when none is picked.
void new_with_picked(Session& session, const Parts& parts, double photo_seconds);

/// The tabs row at the top of `panel`, when the project has two or more timelines: switch, rename by double
/// click, the tab menu on a right click (its "Settings" puts a draft of the project settings in `settings`) and "+"
/// for a new timeline. The rectangle left for the rest of the timeline.
[[nodiscard]] ui::Rect row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& panel, Session& session,
                           const Parts& parts, std::optional<PsDraft>& settings);
/// The "Delete timeline?" confirmation over `screen` while one is asked for.
void delete_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, const Parts& parts);
/// The media-item menu ("New timeline with selected item") while it is open.
void media_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, double photo_seconds);

}  // namespace kavro_editor::editor::timelines

#pragma once
// The Captions tab of the editor's left panel: the ways to make captions (typed, caption files), the template
// shelf, caption files out, and the rows list of the shown caption track with its row edits and the find and
// replace bar. Every change goes through the session's caption track edits (`captions::actions`), one undo step
// each; the tab keeps only its own state (`CaptionsUi`).

#include <cstdint>
#include <memory>
#include <vector>

#include "kavro_core/timeline/scene.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/shelves.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/left_tabs.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::captions {
struct CaptionsUi;
}

namespace kavro_editor::editor::captions::tab {

/// The Captions tab's pages, as the panel state keeps the one shown.
enum Page : std::uint8_t { AUTO = 0, MANUAL = 1, TEMPLATES = 2, LOCAL = 3, TRANSCRIPT = 4 };
inline constexpr std::uint8_t TRANSCRIPT_PAGE = TRANSCRIPT;

/// The captions panels' button in `rect`, keyed ("ed-cap-btn", `id`) and announced as `label`: the primary one in
/// the accent colour, the others in the control colour; dimmed and deaf to the pointer unless `enabled`. Its
/// response, clicked only while enabled.
ui::Response button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, std::string_view label,
                    std::string_view id, bool primary, bool enabled);

/// Whether the Captions tab (left panel tab `left_tab`) shows its Transcript page with words picked.
[[nodiscard]] bool transcript_pick_shown(const CaptionsUi& cui, std::uint8_t left_tab);

/// The Delete key on the Transcript page: cuts the picked words (one undo step). False, with nothing done, unless
/// the Captions tab shows its Transcript page with words picked.
bool delete_transcript_pick(Session& state, CaptionsUi& cui, std::uint8_t left_tab);

/// Draws the tab in `area` and applies what the user did in it; takes a caption file read on a job when it is done.
void captions_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
                  CaptionsUi& cui);

/// Draws the Auto captions page in `area`: the spoken language, the quality, Generate, the question, the running
/// job with Stop and what it heard; gives the bottom of what it drew.
float auto_page(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state,
                CaptionsUi& cui);

/// Takes what automatic captions' job sent (first thing each frame the tab is drawn) and keeps frames coming while
/// it runs.
void collect_heard(const ui::Ui& ui, Session& state, CaptionsUi& cui);

/// Draws the caption language row at the top of `area` (chips, add and rename forms, chip menu) and applies what
/// the user did in it; gives its height.
float language_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui);

/// Makes caption track `track` the one the captions panels show, with no caption picked; nothing for a track past
/// the languages or the one shown.
void pick_track(Session& state, CaptionsUi& cui, std::size_t track);

/// The confirmation over `screen` while a caption language's removal waits: "Remove" removes it (one step) and
/// the panels show the main captions when it was the shown track; "Cancel" or Escape keeps it.
void remove_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, CaptionsUi& cui);

/// Draws the rows list of the shown caption track in `area`: only the rows in view, so ten thousand scroll at the
/// cost of what shows. A click picks a row and moves the playhead to it; the picked row offers its edits.
void rows_list(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui);
/// The rows list's pitch: a row and the gap under it (points).
inline constexpr float ROW_STEP = 40;
/// The rows list's count line above its first row (points).
inline constexpr float ROWS_HEAD = 22;
/// The picked row's edit bar under the rows list, and the gap above it (points).
inline constexpr float EDIT_BAR = 124;
inline constexpr float EDIT_GAP = 6;

/// The template shelves listed for the user, with the open one repaired to a listed shelf.
[[nodiscard]] std::vector<shelves::Shelf> listed_shelves(Session& state, CaptionsUi& cui);

/// Draws the open template shelf as tiles in `area` for the shown track, the chosen one outlined: the user's
/// presets (a click gives the look, "x" removes it), the text looks (with "The style's own look"), or the caption
/// templates standing on the shelf (the plain one on "kavro"); a click gives the track that look.
void templates(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui);

/// Draws the Transcript page in `area`: the shown track's words as running text, picked by click, Shift-click and
/// drag, and the cuts of the picked words, the fillers and the long pauses (own footage only).
void transcript_page(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui);

/// The rows of the shown track, made again only when the project changed.
[[nodiscard]] const TrackView& rows_of(Session& state, CaptionsUi& cui);

/// The timeline's caption row: the rows of the shown track while its captions are on (null otherwise), the same
/// list until the rows change.
[[nodiscard]] std::shared_ptr<const std::vector<kavro_core::timeline::scene::CaptionSpan>> caption_spans(
    Session& state, CaptionsUi& cui);

/// Adds the caption rows of the context menus ("splitCaption", "mergeCaption", "deleteCaption") to `table`; they
/// act on the shown caption track of `cui` through `state`; both must outlive the table.
void add_commands(commands::Table& table, Session& state, CaptionsUi& cui);

}  // namespace kavro_editor::editor::captions::tab

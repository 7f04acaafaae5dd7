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
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::timelines {

/// Most timelines a project holds.
inline constexpr std::size_t MAX_TIMELINES = kavro_core::timelines::MAX_STORED + 1;

/// Whether `add` copies the open timeline or starts an empty one.
enum class Copy : std::uint8_t { No, Yes };

/// The tabs in order, read from the live document (cheap enough for every frame).
[[nodiscard]] std::vector<kavro_core::timelines::Tab> list(const EditorState& state);
/// How many timelines the project has.
[[nodiscard]] std::size_t count(const EditorState& state);
/// The open timeline's name when the project has two or more timelines; none otherwise.
[[nodiscard]] std::optional<std::string> open_name(const EditorState& state);

/// Opens timeline `id`: its part goes into the document, its undo history and playhead come back, the pick is
/// cleared and the view fits it. False for the open timeline, an unknown id, or a timeline that does not validate
/// ("That timeline can't be opened. {reason}").
bool switch_to(EditorState& state, std::string_view id);
/// Opens the first pinned timeline that is not open; false when there is none.
bool open_pinned(EditorState& state);
/// Adds a timeline as the last tab and opens it: empty with the open one's frame settings, or a copy of it named
/// "{name} copy". Refused in a project not made by hand ("A video made by Kavro AI keeps one timeline for now.")
/// and at twenty timelines ("Maximum timelines reached").
bool add(EditorState& state, Copy copy);
/// Renames timeline `id` to the trimmed text; false for an invalid or unchanged name or an unknown id.
bool rename(EditorState& state, std::string_view id, std::string_view text);
/// Pins timeline `id` and unpins the others, or unpins it when it is pinned; false for an unknown id.
bool pin(EditorState& state, std::string_view id);
/// Deletes timeline `id` ("Deleted {name}"); deleting the open one opens the tab after it (before it when it was
/// last). Refused for the only timeline ("A project keeps at least one timeline.").
bool remove(EditorState& state, std::string_view id);
/// Starts a new timeline with the pictures and clips picked in the media bin on its main track (that is its first
/// undo step), a picture lasting `photo_seconds`. Says "Pick pictures or clips in Media first." when none is picked.
void new_with_picked(EditorState& state, double photo_seconds);

/// The tabs row at the top of `panel`, when the project has two or more timelines: switch, rename by double
/// click, the tab menu on a right click and "+" for a new timeline. The rectangle left for the rest of the
/// timeline.
[[nodiscard]] ui::Rect row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& panel, EditorState& state);
/// The "Delete timeline?" confirmation over `screen` while one is asked for.
void delete_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, EditorState& state);
/// The media-item menu ("New timeline with selected item") while it is open.
void media_menu(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, double photo_seconds);

}  // namespace kavro_editor::editor::timelines

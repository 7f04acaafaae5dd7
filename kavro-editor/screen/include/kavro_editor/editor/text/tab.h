#pragma once
// The Text tab of the left panel: "Add text", the quick styles and the user's saved styles, the library's looks,
// templates and motions as tiles drawn off the UI thread, and find and replace over titles and captions. With no
// title picked, a click on a style or look tile plays a new title in it in the player (the project unchanged; a
// second click stops it) and its "+" adds the title at the playhead; with a title picked a click adds it at once;
// dragging one puts the title where it is dropped on
// the timeline; a template tile (in the template category chosen) adds the template's layers at the playhead as
// one group; a motion tile gives the picked title that motion.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/styles.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor {
class Session;
struct LibraryHub;
struct MediaDrag;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::text {

/// What the tab works with beside the session.
struct TabParts {
    TextUi& tab;                     ///< the tab's own state
    LibraryHub& library;             ///< the chips and the uses recorded
    std::optional<MediaDrag>& drag;  ///< a title dragged towards the timeline
    demos::Demos demos;              ///< the tiles' previews in the player
    std::size_t caption_track = 0;   ///< the captions panel's shown track, where a found caption is picked
};

/// The Text tab in `rect`.
void text_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const TabParts& parts);

/// The search box (bound to `search`, announced "Search {kind}") and the category chips (`cat` the chosen id) of a
/// list of library items from (left, top) to `right`; the height they take. A category no longer offered falls back
/// to "all".
float search_and_chips(const ui::Ui& ui, const tokens::Ed& ed, std::string& search,
                       const std::vector<kavro_text::registry::Category>& categories, std::string& cat,
                       std::string_view kind, float left, float top, float right);

}  // namespace kavro_editor::editor::text

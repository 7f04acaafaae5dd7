#pragma once
// The Filters tab of the editor's library: the built-in looks, the user's imported LUTs and the engine's filter
// presets by section as tiles, each put on the picked clips (or the cut under the playhead) with one click or
// dragged onto the timeline as a filter layer, and the LUT import, which checks a .cube or .3dl file whole and keeps
// it in the data folder as a normalised .cube file, listed in the preferences; a project that uses one gets its own
// copy.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/colour/colour_ui.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/error.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct EffectsUi;
struct LayerDrag;
struct LibraryHub;
struct LookLibrary;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::colour {

/// What the tab works with beside the session.
struct FiltersParts {
    ColourUi& tab;                   ///< the tab's view, chip and imported LUTs, and the looks job
    LookLibrary& looks;              ///< the favourite and recent looks and the kept LUTs
    EffectsUi& effects;              ///< the tiles' preview pictures
    LibraryHub& library;             ///< the chips and the uses recorded
    std::optional<LayerDrag>& drag;  ///< a tile dragged towards the Effects track
};

/// One look the tab offers: its filter id ("kavro:warm", an engine preset's "qm:" id, "own:" and a LUT's key), its
/// name, its group ("colour" … "bw" for the built-in looks, the engine section's key, "yours" for imported LUTs) and
/// whether it is on this computer.
struct LookItem {
    std::string id;
    std::string name;
    std::string group;
    bool ready = true;
    bool operator==(const LookItem&) const = default;
};

/// Every look in the tab's order: the 13 built-in looks, the engine's filter presets section by section (each id
/// once), then the imported LUTs, newest first.
[[nodiscard]] std::vector<LookItem> look_items(const FiltersParts& parts);

/// Puts look `id` on the picked clips (or the cut under the playhead) as its tile's click does; a look that is not on
/// this computer is downloaded first and put on the clips picked now once it arrives (or its failure is said). False
/// when the tab offers no look of that id.
bool use_look_id(Session& session, const FiltersParts& parts, std::string_view id);

/// The tab in `rect`.
void filters_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
                 const FiltersParts& parts);

/// Serves the tab's request for LUT files (`ColourUi::lut_import_asked`): asks for them and imports each, saying
/// how each went.
void serve_lut_import(const Services& host, Session& session, const FiltersParts& parts);
/// Takes an auto adjust or colour match whose pictures were read: its step and what it says.
void serve_look_work(const Services& host, Session& session, ColourUi& tab);

/// Imports each of `files` into the look library in turn (a failing file does not stop the others) and says how
/// each went: "Imported “{name}”" (with the size a table larger than 65 points a side had), or why it was refused.
void import_luts(Session& session, const FiltersParts& parts, const std::vector<std::filesystem::path>& files);

/// The imported LUTs of the look library, newest first: the entries of its "luts" list that are objects with an
/// "own:" id of twelve hexadecimal digits and a name.
[[nodiscard]] std::vector<OwnLut> own_luts(const LookLibrary& library);

/// The file a library LUT is kept in: {library folder}/{key}.cube.
[[nodiscard]] std::filesystem::path kept_lut(const LookLibrary& library, std::string_view key);

/// Removes a LUT from the library: its kept file (a failure to delete is ignored) and every entry with its key.
/// Projects that use it keep their own copy.
void remove_lut(LookLibrary& library, std::string_view key);

/// Copies the library's file of the LUT `id` ("own:" and its key) into `project`'s media/luts folder when the
/// project has no copy yet, so that the project does not depend on the library. Nothing for other ids.
void ensure_in_project(const std::filesystem::path& project, const LookLibrary& library, std::string_view id);

}  // namespace kavro_editor::editor::colour

#pragma once
// The Filters tab of the editor's library: the built-in looks, the project's imported LUTs and the engine's filter
// presets by section as tiles, each put on the picked clips (or the cut under the playhead) at full strength with
// one click or dragged onto the timeline as a filter layer, and the LUT import, which
// checks a .cube or .3dl file whole and keeps it in the project as a normalised .cube file.

#include <filesystem>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/colour/colour_ui.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/error.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::colour {

/// The tab in `rect`.
void filters_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state);

/// Serves the tab's request for a LUT file (`ColourUi::lut_import_asked`): asks for it and imports it; said either
/// way.
void serve_lut_import(const Services& host, EditorState& state);
/// Takes an auto adjust or colour match whose pictures were read: its step and what it says.
void serve_look_work(const Services& host, EditorState& state);

/// Imports a .cube or .3dl file into `project`'s media/luts folder as normalised .cube text named by its content:
/// the LUT as listed, or the one sentence that says why it was refused (nothing is written then).
[[nodiscard]] tl::expected<OwnLut, EditorError> import_lut(const std::filesystem::path& project,
                                                           const std::filesystem::path& file);

/// The LUTs in `project`'s media/luts folder that read, by name.
[[nodiscard]] std::vector<OwnLut> own_luts(const std::filesystem::path& project);

}  // namespace kavro_editor::editor::colour

#pragma once
// The state the text panel keeps while a project is open.

#include <filesystem>
#include <optional>

#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/text/colour_pop.h"

namespace kavro_editor::editor {

/// The text panel: its preferences (the saved colours of every colour box among them), the user fonts folder and
/// the editor's one colour popup.
struct TextUi {
    LibraryPrefs prefs;
    std::filesystem::path fonts_folder;
    std::optional<text::colour::ColourPop> colour_pop;
};

}  // namespace kavro_editor::editor

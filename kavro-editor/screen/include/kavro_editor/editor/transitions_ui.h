#pragma once
// What the transitions tab keeps between frames.

#include <optional>
#include <string>

#include "kavro_editor/editor/library_prefs.h"

namespace kavro_editor::editor {

struct TransitionsUi {
    LibraryPrefs prefs;                  ///< the stored favourite and recent transitions, kept as read
    std::optional<std::string> preview;  ///< the transition previewed in the player, if any
    std::string search;                  ///< the search box's text
    std::string group = "all";           ///< the group chosen in the side list
};

}  // namespace kavro_editor::editor

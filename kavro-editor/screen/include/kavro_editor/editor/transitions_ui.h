#pragma once
// What the transitions tab keeps between frames.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kavro_editor/editor/demos_ui.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/transition_previews.h"

namespace kavro_editor::editor {

struct TransitionsUi {
    LibraryPrefs prefs;                               ///< the stored favourite and recent transitions, kept as read
    std::optional<transitions::TransitionDemo> demo;  ///< the transition tried in the player, if any
    std::string search;                               ///< the search box's text
    std::string group = "all";                        ///< the group chosen in the side list
    std::size_t chip = 0;                             ///< the library chip picked (0: All, the groups apply)
    /// The transition pictures of the tiles, the transition's panel and the player's demonstration.
    std::shared_ptr<transitions::preview::Previews> previews = std::make_shared<transitions::preview::Previews>();
    /// The tile under the pointer and when the pointer arrived on it: its preview plays from then.
    std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> hovered;
};

}  // namespace kavro_editor::editor

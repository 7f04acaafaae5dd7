#pragma once
// What the details panel keeps of its own between frames: the chosen clip page, the chosen music page, the
// marker name being typed and the colour tab's own choices. Shared by every clip of the open project, dropped with it.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "kavro_editor/editor/colour/colour_ui.h"

namespace kavro_editor::editor::details {

struct DetailsUi {
    /// The chosen tab of the clip panel, shared by every clip; a clip with fewer tabs shows its last one.
    std::size_t clip_tab = 0;
    /// The chosen tab of the music panel: 0 Basic, 1 Voice changer.
    std::size_t music_tab = 0;
    /// The marker whose name field is being typed into, with the text typed so far.
    std::optional<std::pair<std::string, std::string>> marker_edit;
    /// The colour tab's page, band and drags.
    colour::ColourUi colour;
};

}  // namespace kavro_editor::editor::details

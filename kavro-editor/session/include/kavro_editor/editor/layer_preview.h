#pragma once
// A layer shown changed in the player while a panel previews a change (a font hovered in a list), without
// changing the project: `Session::layer_preview`.

#include <optional>

#include "kavro_core/overlays.h"

namespace kavro_editor::editor {

class Session;

/// Shows `layer` in the player in place of the stored layer with its id, or with none the project's own layers
/// again; the preview's serial is raised only when what is shown changes.
void show_layer_preview(Session& s, std::optional<kavro_core::overlays::Overlay> layer);

}  // namespace kavro_editor::editor

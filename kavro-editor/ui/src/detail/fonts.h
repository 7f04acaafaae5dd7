#pragma once

#include <imgui.h>

#include "kavro_editor/fonts.h"

namespace kavro_editor::fonts::detail {

/// The toolkit font of a family, or the toolkit's default font before `install` took effect.
ImFont* font_for(const FontId& id);

/// Lets go of the atlas kept from the last build, so that the next context builds its own.
void forget_built_atlas();

}  // namespace kavro_editor::fonts::detail

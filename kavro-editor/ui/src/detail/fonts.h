#pragma once

#include <imgui.h>

#include "kavro_editor/fonts.h"

namespace kavro_editor::fonts::detail {

/// The toolkit font of a family, or the toolkit's default font before `install` took effect.
ImFont* font_for(const FontId& id);

}  // namespace kavro_editor::fonts::detail

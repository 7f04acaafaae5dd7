#pragma once
// The toolkit side of `ui`: colour conversion and the painter of an area. Included by sources only.

#include <imgui.h>

#include "kavro_editor/ui.h"

namespace kavro_editor::ui::detail {

/// A premultiplied colour as the toolkit's straight-alpha colour.
ImU32 im_color(Color c);
/// The painter of the area's layer.
ImDrawList* draw_list(const Ui& ui);

}  // namespace kavro_editor::ui::detail

#pragma once
// SVG rasterisation into straight-alpha RGBA.

#include <optional>
#include <string_view>

#include "kavro_os/window.h"

namespace kavro_editor::ui::detail {

/// The document rendered to fit `width` × `height` pixels; none when it does not parse or render.
std::optional<kavro_os::window::Image> rasterise_svg(std::string_view svg, int width, int height);

}  // namespace kavro_editor::ui::detail

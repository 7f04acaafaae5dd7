// Canvas steps shared by the screen-recording sprites.
#pragma once

#include "kavro_text/canvas.h"

#include <string_view>

namespace kavro_text::screen::paint {

/// Sets the state's shadow; a colour text that does not parse gives a transparent shadow.
inline void shadow(canvas::Canvas& c, std::string_view colour, double blur, double dy) {
    c.state.shadow_color = canvas::color::parse_color(colour).value_or(canvas::Rgba{0, 0, 0, 0});
    c.state.shadow_blur = static_cast<float>(blur);
    c.state.shadow_x = 0;
    c.state.shadow_y = static_cast<float>(dy);
}

/// A rounded rectangle with one radius on every corner, added to the path.
inline void round_rect(canvas::Canvas& c, double x, double y, double w, double h, double r) {
    c.round_rect4(x, y, w, h, {r, r, r, r});
}

}  // namespace kavro_text::screen::paint

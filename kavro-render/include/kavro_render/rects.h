// The rectangle of picture and crop boxes.
#pragma once

#include <ostream>

namespace kavro_render::rects {

/// Top-left corner, width and height; frame or box pixels for layers, fractions of the picture for crops.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r);

}  // namespace kavro_render::rects

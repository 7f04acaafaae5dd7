// The pieces the bubble shapes and the bubble painter both draw with: ovals, a note's folded corner and pi.
#pragma once

#include "kavro_text/bubbles.h"

#include <algorithm>
#include <numbers>
#include <utility>
#include <vector>

namespace kavro_text::bubbles {

using Pts = std::vector<std::pair<double, double>>;
inline constexpr double PI = std::numbers::pi;

inline void oval(canvas::Canvas& c, double cx, double cy, double rx, double ry) {
    rx = std::max(rx, 0.1);
    ry = std::max(ry, 0.1);
    c.move_to(cx + rx, cy);
    c.ellipse(cx, cy, rx, ry, 0, 0, 2 * PI, false);
    c.close_path();
}

inline double note_fold(const Rect& b, double fs) { return std::min({0.7 * fs, 0.25 * b.w, 0.4 * b.h}); }

}  // namespace kavro_text::bubbles

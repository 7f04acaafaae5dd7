// The placement and fit of the second window, apart from SDL so that they can be tested without a display.

#include <algorithm>
#include <cmath>

#include "kavro_os/window.h"

namespace kavro_os::window {

namespace {
constexpr std::size_t MOST_DISPLAYS = 16;

// The right and bottom edges are outside, so with displays side by side at x 0 and 1920, a centre
// at 1920 belongs to the second alone.
bool holds(const Bounds& b, std::pair<int, int> at) {
    return at.first >= b.x && at.first < b.x + b.width && at.second >= b.y && at.second < b.y + b.height;
}
}  // namespace

// Takes the first display that doesn't hold the main window's centre; none when mirrored displays
// all hold it.
std::optional<Bounds> second_window_place(std::pair<int, int> main_centre, std::span<const Bounds> displays) {
    const std::size_t n = std::min(displays.size(), MOST_DISPLAYS);
    if (n < 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!holds(displays[i], main_centre)) {
            return displays[i];
        }
    }
    return std::nullopt;
}

Bounds fitted(int width, int height, double ratio_w, double ratio_h) {
    // Written as !(ratio > 0) so that NaN is turned away too.
    if (width <= 0 || height <= 0 || !(ratio_w > 0) || !(ratio_h > 0)) {
        return {0, 0, std::max(width, 0), std::max(height, 0)};
    }
    // The tighter side sets the scale: 16:9 in 1000x1000 gives 62.5, so 1000x563 at (0, 218).
    const double scale = std::min(width / ratio_w, height / ratio_h);
    const int w = std::clamp(static_cast<int>(std::lround(ratio_w * scale)), 0, width);
    const int h = std::clamp(static_cast<int>(std::lround(ratio_h * scale)), 0, height);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace kavro_os::window

// The camera bubble's shape and handle, apart from SDL so that they can be tested without a display.

#include <algorithm>
#include <cmath>

#include "kavro_os/window.h"

namespace kavro_os::window {

int bubble_radius(BubbleShape shape, int side) {
    side = std::max(side, 0);
    switch (shape) {
        case BubbleShape::Circle:
            return side / 2;
        case BubbleShape::Rounded:
            return static_cast<int>(0.2 * side);
        case BubbleShape::Square:
            break;
    }
    return std::min(8, side / 2);
}

std::vector<std::pair<int, int>> bubble_rows(BubbleShape shape, int side) {
    std::vector<std::pair<int, int>> rows;
    if (side <= 0) return rows;
    const double r = bubble_radius(shape, side);
    rows.reserve(static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        // How far the row's middle lies inside a corner's arc, measured from the arc's centre.
        const double cy = y + 0.5;
        double dy = 0.0;
        if (cy < r) {
            dy = r - cy;
        } else if (cy > side - r) {
            dy = cy - (side - r);
        }
        int inset = 0;
        if (dy > 0.0) {
            const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
            inset = static_cast<int>(std::lround(r - dx));
        }
        rows.emplace_back(inset, side - inset);
    }
    return rows;
}

std::pair<float, float> bubble_handle_centre(BubbleShape shape, int side) {
    const float s = static_cast<float>(side);
    if (shape == BubbleShape::Circle) {
        const float c = s / 2.0f;
        const float along = (s / 2.0f - 1.0f) * 0.70710677f;
        return {c + along, c + along};
    }
    return {s - 10.0f, s - 10.0f};
}

bool on_bubble_handle(BubbleShape shape, int side, float x, float y) {
    const auto [hx, hy] = bubble_handle_centre(shape, side);
    return std::abs(x - hx) <= 15.0f && std::abs(y - hy) <= 15.0f;
}

int dragged_side(int start, float dx, float dy) {
    const double side = std::clamp(static_cast<double>(start) + std::max(dx, dy), static_cast<double>(BUBBLE_SMALLEST),
                                   static_cast<double>(BUBBLE_LARGEST));
    return static_cast<int>(std::lround(side));
}

}  // namespace kavro_os::window

// The camera bubble's shape and handle, apart from SDL so that they can be tested without a display.

#include <algorithm>
#include <cmath>

#include "kavro_os/window.h"

#include <cstdint>
#include <span>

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

namespace {

// Paints `colour` (straight alpha `a`, 0–1) over one RGBA pixel.
void over(std::uint8_t* px, float r, float g, float b, float a) {
    if (a <= 0.0f) return;
    const float keep = 1.0f - a;
    px[0] = static_cast<std::uint8_t>(std::lround(px[0] * keep + r * a));
    px[1] = static_cast<std::uint8_t>(std::lround(px[1] * keep + g * a));
    px[2] = static_cast<std::uint8_t>(std::lround(px[2] * keep + b * a));
    px[3] = static_cast<std::uint8_t>(std::lround(px[3] * keep + 255.0f * a));
}

// How much of a pixel lies inside a disc of `radius` whose edge is `d` away from the pixel's centre (d < 0 inside).
float inside(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// The signed distance of (x, y) from the outline of the bubble's shape (negative inside).
float shape_distance(BubbleShape shape, int side, float x, float y) {
    const float h = static_cast<float>(side) / 2.0f;
    const auto r = static_cast<float>(bubble_radius(shape, side));
    const float qx = std::abs(x - h) - (h - r);
    const float qy = std::abs(y - h) - (h - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

void paint_bubble_marks(std::span<std::uint8_t> rgba, int side, BubbleShape shape, BubbleHandle handle) {
    if (side <= 0 || rgba.size() < std::size_t(side) * std::size_t(side) * 4) return;
    const auto [hx, hy] = bubble_handle_centre(shape, side);
    const float e = handle == BubbleHandle::Hot ? 1.0f : 0.0f;
    const float shadow = 11.0f + 2.0f * e;
    const float disc = 7.0f + 1.5f * e;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* px = rgba.data() + (std::size_t(y) * std::size_t(side) + std::size_t(x)) * 4;
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            // The ring: 1.5 points just inside the outline.
            const float d = shape_distance(shape, side, cx, cy);
            const float ring = inside(d) * std::clamp(d + 2.0f, 0.0f, 1.0f) * (d > -1.5f ? 1.0f : 0.5f);
            over(px, 255, 255, 255, ring * 70.0f / 255.0f);
            if (handle == BubbleHandle::Hidden) continue;
            const float from = std::hypot(cx - hx, cy - hy);
            if (from > shadow + 1.0f) continue;
            over(px, 0, 0, 0, inside(from - shadow) * 90.0f / 255.0f);
            over(px, 255, 255, 255, inside(from - disc));
            over(px, 0, 0, 0, inside(std::abs(from - disc) - 0.5f) * 60.0f / 255.0f);
        }
    }
}

int dragged_side(int start, float dx, float dy) {
    const double side = std::clamp(static_cast<double>(start) + std::max(dx, dy), static_cast<double>(BUBBLE_SMALLEST),
                                   static_cast<double>(BUBBLE_LARGEST));
    return static_cast<int>(std::lround(side));
}

}  // namespace kavro_os::window

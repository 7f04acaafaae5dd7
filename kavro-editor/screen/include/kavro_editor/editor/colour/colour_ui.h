#pragma once
// What the colour tab keeps of its own between frames: the chosen page, the HSL band being edited, and the curve
// point or colour wheel being dragged. Shared by every clip of the open project, dropped with it.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_editor::editor::colour {

/// A curve point being dragged: its channel (0 luma, 1 red, 2 green, 3 blue), its index and the live points.
struct CurveDrag {
    std::size_t channel = 0;
    std::size_t point = 0;
    std::vector<std::pair<double, double>> points;
};

/// A colour wheel being dragged: its index (0 shadows … 3 offset) and its brightness level at the press.
struct WheelDrag {
    std::size_t wheel = 0;
    double level = 0;
};

struct ColourUi {
    /// The chosen page: 0 Basic, 1 HSL, 2 Curves, 3 Colour wheel; any other value shows Basic.
    std::size_t page = 0;
    /// The HSL band the sliders edit, 0..7.
    std::size_t hsl_band = 0;
    std::optional<CurveDrag> curve_drag;
    std::optional<WheelDrag> wheel_drag;
};

}  // namespace kavro_editor::editor::colour

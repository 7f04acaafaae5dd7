// Bending a laid-out text: along a drawn line (the typography's path) or on an arc (its curve). Each warped piece
// is moved and turned about an anchor point; pieces without a warp stay where the layout put them.
#pragma once

#include "kavro_text/layout.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace kavro_text::engine::warp {

/// The bend of one piece, layout units: its anchor moved by (dx, dy) and the piece turned by `angle` radians
/// (positive clockwise) about the moved anchor.
struct Warp {
    double anchor_x = 0, anchor_y = 0, dx = 0, dy = 0, angle = 0;
    bool operator==(const Warp&) const = default;
};
using Warps = std::map<std::size_t, Warp>;  ///< by piece index

/// The pieces laid end to end along a polyline in layout units (smoothed, the text centred on it).
[[nodiscard]] Warps path_warps(const layout::Layout& layout, const std::vector<std::pair<double, double>>& points);
/// Every line bent on its own circle; `curve` from −100 (a bowl) to 100 (an arch); 0 bends nothing.
[[nodiscard]] Warps curve_warps(const layout::Layout& layout, double curve);

}  // namespace kavro_text::engine::warp

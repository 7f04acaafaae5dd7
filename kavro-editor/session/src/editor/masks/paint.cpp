// Brush strokes and pen points of drawn masks, within the limits that keep a mask small enough to store on every
// change and draw every frame.
#include "kavro_editor/editor/masks/paint.h"

#include <algorithm>
#include <cmath>

#include "kavro_core/look_num.h"

namespace kavro_editor::editor::mask_paint {

// Makes changed copies of brush and pen masks and leaves the given mask as it was. Point positions
// go through unit, which turns a value that is not finite into 0, clamps to 0..1 and rounds to
// four decimals. At a limit, or with an index outside the pen's points, the result is an unchanged
// copy, which drag_to relies on to skip needless brush writes.
double unit(double v) {
    if (!std::isfinite(v)) v = 0;
    return kavro_core::look_num::round_away(std::clamp(v, 0.0, 1.0), 10000);
}

std::size_t brush_points(const Mask& mask) {
    std::size_t n = 0;
    for (const auto& s : mask.brush) n += s.points.size();
    return n;
}

Mask brush_start(const Mask& mask, bool erase, double size, Point p) {
    // The point limit counts all strokes of the mask together, not just the new one.
    if (mask.brush.size() >= MOST_STROKES || brush_points(mask) >= MOST_BRUSH_POINTS) return mask;
    Mask out = mask;
    kavro_core::looks::BrushStroke stroke;
    stroke.points.emplace_back(unit(p.first), unit(p.second));
    stroke.size = size;
    stroke.erase = erase;
    out.brush.push_back(std::move(stroke));
    return out;
}

Mask brush_point(const Mask& mask, Point p) {
    if (mask.brush.empty() || brush_points(mask) >= MOST_BRUSH_POINTS) return mask;
    const Point q{unit(p.first), unit(p.second)};
    const auto& last = mask.brush.back().points;
    // Compares the rounded point with the last one kept, so a slow drag does not fill the limit
    // with points that hardly differ.
    if (!last.empty() && std::hypot(q.first - last.back().first, q.second - last.back().second) < LEAST_STEP) {
        return mask;
    }
    Mask out = mask;
    out.brush.back().points.push_back(q);
    return out;
}

Mask clear_drawn(const Mask& mask) {
    Mask out = mask;
    if (mask.shape == "pen") out.pen.clear();
    if (mask.shape == "brush") out.brush.clear();
    return out;
}

Mask pen_add(const Mask& mask, Point p) {
    if (mask.pen.size() >= MOST_PEN_POINTS) return mask;
    Mask out = mask;
    out.pen.push_back({unit(p.first), unit(p.second), std::nullopt, std::nullopt});
    return out;
}

// Finds the nearest point within the radius. At equal distance the later point wins, so of two
// stacked points the newer one is taken.
std::optional<std::size_t> pen_hit(const Mask& mask, Point p, double radius) {
    std::optional<std::size_t> best;
    double best_d = 0;
    for (std::size_t i = 0; i < mask.pen.size(); ++i) {
        const double d = std::hypot(mask.pen[i].x - p.first, mask.pen[i].y - p.second);
        if (d <= radius && (!best || d <= best_d)) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

Mask pen_move(const Mask& mask, std::size_t index, Point p) {
    if (index >= mask.pen.size()) return mask;
    Mask out = mask;
    // The handles stay as they are: they are offsets from the point and move along with it.
    out.pen[index].x = unit(p.first);
    out.pen[index].y = unit(p.second);
    return out;
}

Mask pen_remove(const Mask& mask, std::size_t index) {
    if (index >= mask.pen.size()) return mask;
    Mask out = mask;
    out.pen.erase(out.pen.begin() + static_cast<std::ptrdiff_t>(index));
    return out;
}

}  // namespace kavro_editor::editor::mask_paint

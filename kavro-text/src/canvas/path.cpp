/*
 * Stores a path as two arrays, drawing verbs and their points: Move and Line own one point, Quad
 * two, Cubic three and Close none, so a reader must consume points in step with the verbs.
 */
#include "kavro_text/canvas/path.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::canvas {

// The box covers control points too, so it can be larger than the curve that is drawn. A path
// without points gives a value-initialised box.
Bounds Path::bounds() const {
    if (points.empty()) {
        return {};
    }
    Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

bool Path::finite_bounds() const {
    if (points.empty()) {
        return false;
    }
    // A NaN anywhere makes min/max unreliable, so look at every point.
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

void Path::move_to(Point p) {
    verbs.push_back(Verb::Move);
    points.push_back(p);
}
void Path::line_to(Point p) {
    verbs.push_back(Verb::Line);
    points.push_back(p);
}
void Path::quad_to(Point c, Point p) {
    verbs.push_back(Verb::Quad);
    points.push_back(c);
    points.push_back(p);
}
void Path::cubic_to(Point c1, Point c2, Point p) {
    verbs.push_back(Verb::Cubic);
    points.push_back(c1);
    points.push_back(c2);
    points.push_back(p);
}
void Path::close() { verbs.push_back(Verb::Close); }

}  // namespace kavro_text::canvas

/*
 * Converts a drawn stroke into a path in a title box's own coordinates, maps such points back, and
 * wraps a path in a typography patch. A stroke goes through to_box point by point, is thinned by
 * simplify and then checked for number of points and span; path_patch takes the outcome, including
 * none. In box coordinates the origin is the centre, the width is 1 and the height is the shape's
 * aspect.
 */
#include "kavro_editor/editor/titles/path.h"

#include <algorithm>
#include <cmath>

#include "kavro_core/json.h"

namespace kavro_editor::editor::titles::path {
namespace {

namespace json = kavro_core::json;

// Four decimals, halves away from zero.
double four_places(double v) { return std::round(v * 10000) / 10000; }

double distance(Point a, Point b) { return std::hypot(a.first - b.first, a.second - b.second); }

// The distance of `p` from the segment a–b.
double off_line(Point p, Point a, Point b) {
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double length2 = dx * dx + dy * dy;
    // Both ends can coincide, as in a closed stroke; the division below would then be by zero.
    if (length2 == 0) return distance(p, a);
    double t = ((p.first - a.first) * dx + (p.second - a.second) * dy) / length2;
    // Past an end, the distance is to that end and not to the endless line: for a = (0,0), b =
    // (10,0), p = (13,4), t is 1.3, becomes 1, and the result is 5 rather than 4.
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {a.first + t * dx, a.second + t * dy});
}

// Marks the points between `from` and `to` to keep. An explicit stack: a long stroke must not deepen the call stack.
void keep_between(const std::vector<Point>& points, std::size_t from, std::size_t to, double tolerance,
                  std::vector<bool>& keep) {
    std::vector<std::pair<std::size_t, std::size_t>> spans{{from, to}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        // A span with no points inside stays at -1, so a tolerance of zero or more ends it there.
        double worst = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = off_line(points[i], points[a], points[b]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > tolerance) {
            keep[at] = true;
            // `at` lies strictly between a and b, so both halves are shorter and the loop must
            // end.
            spans.emplace_back(a, at);
            spans.emplace_back(at, b);
        }
    }
}

}  // namespace

std::vector<Point> simplify(const std::vector<Point>& points, double tolerance) {
    // This also keeps an empty list away from front(), back() and size() - 1 below.
    if (points.size() <= 2) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    keep_between(points, 0, points.size() - 1, tolerance, keep);
    std::vector<Point> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) out.push_back(points[i]);
    }
    return out;
}

// Solves p = corner 0 + s·u + t·v, with u towards corner 1 and v towards corner 3; corner 2 is not
// read. For corners (0,0), (4,0), (4,2), (0,2), aspect 0.5 and p = (3,1), det is 8, s 0.75 and t
// 0.5, which gives (0.25, 0).
std::optional<Point> to_box(const Corners& box, const BoxShape& shape, Point p) {
    const auto [ax, ay] = box[0];
    const double ux = box[1].first - ax, uy = box[1].second - ay;
    const double vx = box[3].first - ax, vy = box[3].second - ay;
    const double det = ux * vy - uy * vx;
    // A box collapsed to a line has no single solution. The negated comparison also refuses an
    // aspect that is NaN.
    if (std::abs(det) < 1e-9 || !(shape.aspect > 0)) return std::nullopt;
    double s = (vy * (p.first - ax) - vx * (p.second - ay)) / det;
    double t = (ux * (p.second - ay) - uy * (p.first - ax)) / det;
    if (shape.flip_h) s = 1 - s;
    if (shape.flip_v) t = 1 - t;
    return Point{four_places(s - 0.5), four_places((t - 0.5) * shape.aspect)};
}

// The reverse of to_box, up to its rounding to four decimals. It cannot fail: without a positive
// aspect the point is put at half the box's height.
Point from_box(const Corners& box, const BoxShape& shape, Point q) {
    double s = q.first + 0.5;
    double t = shape.aspect > 0 ? q.second / shape.aspect + 0.5 : 0.5;
    if (shape.flip_h) s = 1 - s;
    if (shape.flip_v) t = 1 - t;
    const auto [ax, ay] = box[0];
    const double ux = box[1].first - ax, uy = box[1].second - ay;
    const double vx = box[3].first - ax, vy = box[3].second - ay;
    return {ax + ux * s + vx * t, ay + uy * s + vy * t};
}

std::optional<std::vector<Point>> stroke_path(const Corners& box, const BoxShape& shape,
                                              const std::vector<Point>& stroke) {
    std::vector<Point> mapped;
    for (const Point& p : stroke) {
        // Whether to_box fails depends on the box and shape alone, so either the whole stroke maps
        // or `mapped` stays empty and is refused below.
        if (const auto q = to_box(box, shape, p)) mapped.push_back(*q);
    }
    auto points = simplify(mapped, TOLERANCE);
    // Cutting after the thinning spends the limit on points that shape the line; what is over is
    // lost from the stroke's end.
    if (points.size() > MOST_POINTS) points.resize(MOST_POINTS);
    // The span is measured between the two ends, in box widths, not along the stroke. The size
    // test comes first because front() and back() need a point.
    if (points.size() < 2 || distance(points.front(), points.back()) < LEAST_SPAN) return std::nullopt;
    return points;
}

kavro_text::edits::TextPatch path_patch(const std::optional<std::vector<Point>>& points) {
    kavro_text::edits::TextPatch patch;
    if (!points) {
        patch.typography = json::Object{{"path", nullptr}};
        return patch;
    }
    json::Array list;
    // JSON has no NaN or infinity; a null keeps the pair at two entries.
    const auto number = [](double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); };
    for (const auto& [x, y] : *points) list.push_back(json::Array{number(x), number(y)});
    // Setting a path also sets `curve` to null in the same patch, while the patch without points
    // leaves `curve` unmentioned.
    patch.typography = json::Object{{"path", std::move(list)}, {"curve", nullptr}};
    return patch;
}

}  // namespace kavro_editor::editor::titles::path

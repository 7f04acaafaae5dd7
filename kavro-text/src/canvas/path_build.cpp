// The canvas's current path: every point mapped through the transform when it is added.
#include "canvas/raster.h"
#include "kavro_text/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::canvas {

void Canvas::begin_path() { path_ = CurrentPath{}; }

// After a close, the next segment reopens the path with a Move to the closed subpath's first
// point. Under the identity transform, rect(0, 0, 10, 5) then line_to(20, 20) adds Move (0, 0) as
// point 4 before the line. The copied point is in device space already, so it must not be
// transformed again.
void Canvas::begin_segment() {
    if (!path_.subpath_pending) {
        return;
    }
    Point p = path_.path.points.empty() ? Point{0, 0} : path_.path.points[path_.subpath_start];
    path_.path.move_to(p);
    path_.subpath_start = path_.path.points.size() - 1;
    path_.subpath_pending = false;
}

void Canvas::move_to(double x, double y) {
    Point p = state.transform.apply(x, y);
    auto& path = path_.path;
    // Moves in a row collapse into the last one; subpath_start already indexes the overwritten
    // point.
    if (!path.verbs.empty() && path.verbs.back() == Verb::Move) {
        path.points.back() = p;
        return;
    }
    path.move_to(p);
    path_.subpath_start = path.points.size() - 1;
    path_.subpath_pending = false;
}

void Canvas::line_to(double x, double y) {
    if (path_.path.verbs.empty()) {
        move_to(x, y);
        return;
    }
    begin_segment();
    path_.path.line_to(state.transform.apply(x, y));
}

void Canvas::quad_to(double cx, double cy, double x, double y) {
    begin_segment();
    path_.path.quad_to(state.transform.apply(cx, cy), state.transform.apply(x, y));
}

void Canvas::bezier_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    // With nothing drawn yet, the curve starts at its own first control point.
    if (path_.path.verbs.empty()) {
        move_to(c1x, c1y);
    }
    begin_segment();
    path_.path.cubic_to(state.transform.apply(c1x, c1y), state.transform.apply(c2x, c2y), state.transform.apply(x, y));
}

void Canvas::close_path() {
    auto& path = path_.path;
    // A second close in a row adds no verb.
    if (!path.verbs.empty() && path.verbs.back() != Verb::Close) {
        path.close();
    }
    path_.subpath_pending = true;
}

void Canvas::rect(double x, double y, double w, double h) {
    move_to(x, y);
    line_to(x + w, y);
    line_to(x + w, y + h);
    line_to(x, y + h);
    close_path();
}

namespace {

// The angle an arc from a0 to a1 turns through in its direction: a whole turn at most, and a whole turn when the
// angles differ by whole turns.
double arc_sweep(double a0, double a1, bool anticlockwise) {
    constexpr double TAU = 2 * std::numbers::pi;
    double delta = a1 - a0;
    if (!anticlockwise) {
        if (delta >= TAU) {
            return TAU;
        } else {
            // fmod keeps the sign of delta, so a negative rest is lifted by a turn: 0 to -π/2
            // clockwise gives 3π/2. A rest of zero between different angles, such as 0 to -4π,
            // counts as a full turn, while equal angles give 0. NaN passes through and ellipse
            // rejects it.
            double m = std::fmod(delta, TAU);
            if (m < 0) {
                m += TAU;
            }
            return (m == 0 && a0 != a1) ? TAU : m;
        }
    } else {
        if (delta <= -TAU) {
            return -TAU;
        } else {
            double m = std::fmod(-delta, TAU);
            if (m < 0) {
                m += TAU;
            }
            return (m == 0 && a0 != a1) ? -TAU : -m;
        }
    }
}

}  // namespace

void Canvas::ellipse(double cx, double cy, double rx, double ry, double rot, double a0, double a1, bool anticlockwise) {
    if (rx < 0 || ry < 0) {
        return;
    }
    const double sweep = arc_sweep(a0, a1, anticlockwise);
    if (!std::isfinite(sweep)) {
        return;  // an infinite or undefined angle has no arc
    }
    double cr = std::cos(rot), sr = std::sin(rot);
    auto at = [&](double t) {
        return std::pair{cx + cr * rx * std::cos(t) - sr * ry * std::sin(t),
                         cy + sr * rx * std::cos(t) + cr * ry * std::sin(t)};
    };
    auto tangent = [&](double t) {
        return std::pair{-cr * rx * std::sin(t) - sr * ry * std::cos(t),
                         -sr * rx * std::sin(t) + cr * ry * std::cos(t)};
    };
    auto [sx, sy] = at(a0);
    if (path_.path.verbs.empty()) {
        path_.path.move_to(state.transform.apply(sx, sy));
        path_.subpath_start = path_.path.points.size() - 1;
        path_.subpath_pending = false;
    } else {
        begin_segment();
        path_.path.line_to(state.transform.apply(sx, sy));
    }
    // One cubic for each quarter turn or part of one: a sweep of 3π/4 gives two pieces of 3π/8.
    // The minimum of 1 keeps the division below defined for a zero sweep. A negative sweep makes
    // step and k negative, which turns the handles round to match.
    int n = std::max(static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2))), 1);
    double step = sweep / n;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double t = a0;
    for (int i = 0; i < n; ++i) {
        auto [p0x, p0y] = at(t);
        auto [d0x, d0y] = tangent(t);
        auto [p1x, p1y] = at(t + step);
        auto [d1x, d1y] = tangent(t + step);
        path_.path.cubic_to(state.transform.apply(p0x + k * d0x, p0y + k * d0y),
                            state.transform.apply(p1x - k * d1x, p1y - k * d1y), state.transform.apply(p1x, p1y));
        t += step;
    }
}

void Canvas::arc_to(double x1, double y1, double x2, double y2, double r) {
    if (path_.path.points.empty()) {
        move_to(x1, y1);
        return;
    }
    bool ok = false;
    // Stored points are in device space but the arguments are not, so the last point goes back
    // through the inverse before lengths and angles are measured. The identity stands in when
    // there is no inverse.
    Affine inv = raster::inverse(state.transform, &ok);
    if (!ok) {
        inv = Affine{};
    }
    Point last = path_.path.points.back();
    double p0x = inv.a * last.x + inv.c * last.y + inv.e;
    double p0y = inv.b * last.x + inv.d * last.y + inv.f;
    double w2x = x2 - x1, w2y = y2 - y1;
    double l2 = std::hypot(w2x, w2y);
    // Written as a negation so that a NaN radius also falls back to a plain line.
    if (l2 < 1e-9 || !(r > 0)) {
        line_to(x1, y1);
        return;
    }
    double w1x = p0x - x1, w1y = p0y - y1;
    double l1 = std::hypot(w1x, w1y);
    double cross = w1x * w2y - w1y * w2x;
    if (l1 < 1e-9 || std::fabs(cross) < 1e-9) {
        line_to(x1, y1);
        return;
    }
    // theta is the angle between the two legs at the corner. The tangent points lie r / tan(theta
    // / 2) along each leg, the centre r / sin(theta / 2) along the bisector. From (0, 0) with
    // corner (10, 0), end (10, 10) and r 2, the tangent points are (8, 0) and (10, 2) and the
    // centre is (8, 2). The clamp stops rounding from taking the cosine outside acos's domain.
    double theta = std::acos(std::clamp((w1x * w2x + w1y * w2y) / (l1 * l2), -1.0, 1.0));
    double t = r / std::tan(theta / 2);
    double t1x = x1 + t * w1x / l1, t1y = y1 + t * w1y / l1;
    double t2x = x1 + t * w2x / l2, t2y = y1 + t * w2y / l2;
    double mx = w1x / l1 + w2x / l2, my = w1y / l1 + w2y / l2;
    double ml = std::hypot(mx, my);
    double d = r / std::sin(theta / 2);
    double ccx = x1 + mx / ml * d, ccy = y1 + my / ml * d;
    line_to(t1x, t1y);
    ellipse(ccx, ccy, r, r, 0, std::atan2(t1y - ccy, t1x - ccx), std::atan2(t2y - ccy, t2x - ccx), cross > 0);
}

void Canvas::round_rect4(double x, double y, double w, double h, std::array<double, 4> radii) {
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    for (double& r : radii) {
        r = std::isnan(r) ? 0.0 : std::max(r, 0.0);
    }
    auto& [tl, tr, br, bl] = radii;
    // One factor shrinks all four radii, which keeps their proportions: 100 by 40 with radii of 30
    // gives ratios 100/60 and 40/60, so f is 2/3 and each radius becomes 20. A side whose radii
    // are both zero divides by zero and is skipped by the finite check.
    double f = 1;
    for (double ratio : {w / (tl + tr), h / (tr + br), w / (br + bl), h / (tl + bl)}) {
        if (std::isfinite(ratio)) {
            f = std::min(f, ratio);
        }
    }
    if (f < 1) {
        for (double& r : radii) {
            r *= f;
        }
    }
    // Handle length for a quarter turn, 4/3·tan(π/8): what k comes to in ellipse for a step of
    // π/2.
    constexpr double K = 0.5522847498307935;
    move_to(x + tl, y);
    line_to(x + w - tr, y);
    if (tr > 0) {
        bezier_to(x + w - tr + K * tr, y, x + w, y + tr - K * tr, x + w, y + tr);
    }
    line_to(x + w, y + h - br);
    if (br > 0) {
        bezier_to(x + w, y + h - br + K * br, x + w - br + K * br, y + h, x + w - br, y + h);
    }
    line_to(x + bl, y + h);
    if (bl > 0) {
        bezier_to(x + bl - K * bl, y + h, x, y + h - bl + K * bl, x, y + h - bl);
    }
    line_to(x, y + tl);
    if (tl > 0) {
        bezier_to(x, y + tl - K * tl, x + tl - K * tl, y, x + tl, y);
    }
    close_path();
}

}  // namespace kavro_text::canvas

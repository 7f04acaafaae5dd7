// The outlines of the shape kinds as path commands: each kind's unit drawing, fitted to a box.
#include "kavro_text/shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kavro_text::shapes {

namespace {

// Calls f for the points of one command, including a curve's two control points. Close has no
// point and calls nothing.
template <class F>
void each_point(const Cmd& cmd, F&& f) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Move> || std::is_same_v<T, Line>) {
                f(v.x, v.y);
            } else if constexpr (std::is_same_v<T, Cubic>) {
                f(v.x1, v.y1);
                f(v.x2, v.y2);
                f(v.x, v.y);
            }
        },
        cmd);
}
}  // namespace

// The drawings use a grid of about 100 units and do not fill it; the margins vanish in fitted().
// An unknown name gives nullopt, which shape_commands turns into a rectangle.
std::optional<std::vector<Cmd>> unit(std::string_view name) {
    if (name == "triangle") return std::vector<Cmd>{Move{50, 12}, Line{90, 86}, Line{10, 86}, Close{}};
    if (name == "arrow")
        return std::vector<Cmd>{Move{10, 40}, Line{62, 40}, Line{62, 22}, Line{92, 50},
                                Line{62, 78}, Line{62, 60}, Line{10, 60}, Close{}};
    if (name == "heart")
        return std::vector<Cmd>{Move{50, 86},
                                Cubic{20, 66, 8, 48, 8, 32},
                                Cubic{8, 18, 20, 10, 31, 10},
                                Cubic{40, 10, 46, 15, 50, 22},
                                Cubic{54, 15, 60, 10, 69, 10},
                                Cubic{80, 10, 92, 18, 92, 32},
                                Cubic{92, 48, 80, 66, 50, 86},
                                Close{}};
    if (name == "star") {
        std::vector<Cmd> cmds;
        for (int k = 0; k < 10; ++k) {
            // Ten corners 36 degrees apart, starting straight up, with outer radius 42 and inner
            // radius 18 in turn. k = 0 gives (50, 10) and k = 1 about (60.6, 37.4).
            const double a = (-90.0 + 36.0 * k) * std::numbers::pi / 180, r = k % 2 == 0 ? 42 : 18;
            const double x = 50 + r * std::cos(a), y = 52 + r * std::sin(a);
            if (k == 0)
                cmds.emplace_back(Move{x, y});
            else
                cmds.emplace_back(Line{x, y});
        }
        cmds.emplace_back(Close{});
        return cmds;
    }
    return std::nullopt;
}

// Returns left, top, right, bottom. Control points count as well, so a curve's box can be larger
// than the curve; the heart's extremes 8, 10, 92 and 86 are all end points, so its box is exact.
// Without points the result stays inverted, from +infinity to -infinity.
Bounds bounds_of(const std::vector<Cmd>& cmds) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Bounds b{inf, inf, -inf, -inf};
    for (const auto& cmd : cmds) {
        each_point(cmd, [&](double x, double y) {
            if (!std::isnan(x)) {
                b[0] = std::min(b[0], x);
                b[2] = std::max(b[2], x);
            }
            if (!std::isnan(y)) {
                b[1] = std::min(b[1], y);
                b[3] = std::max(b[3], y);
            }
        });
    }
    return b;
}

std::vector<Cmd> fitted(const std::vector<Cmd>& cmds, double w, double h) {
    const auto b = bounds_of(cmds);
    // Each axis is stretched on its own, so proportions are not kept. The triangle spans 10 to 90
    // and 12 to 86: in a box of 160 by 74 sx is 2 and sy is 1, and its top (50, 12) moves to (80,
    // 0). The lower limit avoids a division by zero when all points share one coordinate.
    const double sx = w / std::max(b[2] - b[0], 1e-9), sy = h / std::max(b[3] - b[1], 1e-9);
    auto fx = [&](double x) { return (x - b[0]) * sx; };
    auto fy = [&](double y) { return (y - b[1]) * sy; };
    std::vector<Cmd> out;
    out.reserve(cmds.size());
    for (const auto& cmd : cmds) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Move>)
                    out.emplace_back(Move{fx(v.x), fy(v.y)});
                else if constexpr (std::is_same_v<T, Line>)
                    out.emplace_back(Line{fx(v.x), fy(v.y)});
                else if constexpr (std::is_same_v<T, Cubic>)
                    out.emplace_back(Cubic{fx(v.x1), fy(v.y1), fx(v.x2), fy(v.y2), fx(v.x), fy(v.y)});
                else
                    out.emplace_back(Close{});
            },
            cmd);
    }
    return out;
}

std::vector<Cmd> shape_commands(const model::GlyphworksShapeGraphic& s, double w, double h) {
    // A free path holds its points as fractions of the box. They are only multiplied, not fitted,
    // so a path may cover part of the box or reach outside it.
    if (s.shape == "path") {
        std::vector<Cmd> out;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const double x = s.points[i].first * w, y = s.points[i].second * h;
            if (i == 0)
                out.emplace_back(Move{x, y});
            else
                out.emplace_back(Line{x, y});
        }
        if (s.closed) out.emplace_back(Close{});
        return out;
    }
    if (auto u = unit(s.shape)) return fitted(*u, w, h);
    // Any other name is drawn as the full box.
    return {Move{0, 0}, Line{w, 0}, Line{w, h}, Line{0, h}, Close{}};
}

}  // namespace kavro_text::shapes

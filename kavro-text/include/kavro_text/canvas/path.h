// A path of moves, lines, quadratic and cubic curves and closes: the shape the canvas fills, strokes and clips,
// and the form glyph outlines take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro_text::canvas {

enum class Verb : std::uint8_t { Move, Line, Quad, Cubic, Close };

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

/// Left, top, right and bottom of a set of points.
struct Bounds {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const Bounds&) const = default;
};

/// Verbs and their points: one point for a move or a line, two for a quadratic, three for a cubic, none for a
/// close, in verb order.
struct Path {
    std::vector<Verb> verbs;
    std::vector<Point> points;

    bool operator==(const Path&) const = default;
    [[nodiscard]] bool empty() const { return verbs.empty(); }
    /// The box of all points; all zero for a path without points.
    [[nodiscard]] Bounds bounds() const;
    /// True when the path has points and every coordinate of its box is finite.
    [[nodiscard]] bool finite_bounds() const;
    void move_to(Point p);
    void line_to(Point p);
    void quad_to(Point c, Point p);
    void cubic_to(Point c1, Point c2, Point p);
    void close();
};

}  // namespace kavro_text::canvas

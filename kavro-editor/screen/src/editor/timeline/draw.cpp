/*
 * Turns content coordinates into screen points through the pen and hands them to ImGui's draw
 * list. Plain boxes, lines and circles are added directly, while rounded heads, polylines and
 * convex shapes first collect points in the list's shared path, which the closing stroke or fill
 * empties again. Clipping is shared state as well: a clip stays in force until its matching
 * unclip.
 */
#include "editor/timeline/draw.h"

#include <algorithm>
#include <cmath>

#include "detail/interact.h"

namespace kavro_editor::editor::timeline::paint::draw {

namespace {

ImU32 col(Color c) { return ui::detail::im_color(c); }
float f(double v) { return static_cast<float>(v); }

}  // namespace

float radius_for(double r, double w, double h) {
    // The bound of 0 is applied last, so a negative radius or side gives square corners. A radius
    // of 8 on a box 10 by 40 becomes 5.
    const double k = std::max(std::min({r, w / 2, h / 2}), 0.0);
    return f(std::min(std::round(k), 255.0));
}

void fill(const Pen& pen, double x, double y, double w, double h, Color c, double radius) {
    w = std::max(w, 0.0);
    h = std::max(h, 0.0);
    // Negative sizes are 0 by now, so they are dropped with the empty boxes instead of being drawn
    // mirrored.
    if (w <= 0 || h <= 0 || c.a == 0) {
        return;
    }
    pen.list()->AddRectFilled(pen.at(x, y), pen.at(x + w, y + h), col(c), radius_for(radius, w, h));
}

void outline(const Pen& pen, double x, double y, double w, double h, Color c, double radius, double stroke) {
    w = std::max(w, 0.0);
    h = std::max(h, 0.0);
    // Only transparency skips the call; unlike in fill, a box without width or height still goes
    // to ImGui.
    if (c.a == 0) {
        return;
    }
    pen.list()->AddRect(pen.at(x, y), pen.at(x + w, y + h), col(c), radius_for(radius, w, h), 0, f(stroke));
}

namespace {

// The outline of a box whose top corners are rounded by `top` and bottom ones by `bottom`, as the path to fill or
// stroke.
void head_path(const Pen& pen, double x, double y, double w, double h, double top, double bottom) {
    constexpr float PI = 3.14159265f;
    const auto t = static_cast<float>(std::min({top, w / 2, h / 2}));
    const auto b = static_cast<float>(std::min({bottom, w / 2, h / 2}));
    ImDrawList* dl = pen.list();
    dl->PathClear();
    const ImVec2 p0 = pen.at(x, y);
    const ImVec2 p1 = pen.at(x + w, y + h);
    // Angles grow clockwise on screen because y points down, so the arcs run top left, top right,
    // bottom right, bottom left. The path joins each arc's end to the next one's start, which
    // makes the straight sides.
    dl->PathArcTo({p0.x + t, p0.y + t}, t, PI, 1.5f * PI);
    dl->PathArcTo({p1.x - t, p0.y + t}, t, 1.5f * PI, 2 * PI);
    dl->PathArcTo({p1.x - b, p1.y - b}, b, 0, 0.5f * PI);
    dl->PathArcTo({p0.x + b, p1.y - b}, b, 0.5f * PI, PI);
}

}  // namespace

void fill_head(const Pen& pen, double x, double y, double w, double h, Color c, double top, double bottom) {
    if (w <= 0 || h <= 0 || c.a == 0) {
        return;
    }
    head_path(pen, x, y, w, h, top, bottom);
    pen.list()->PathFillConvex(col(c));
}

void outline_head(const Pen& pen, double x, double y, double w, double h, Color c, double top, double bottom,
                  double stroke) {
    if (w <= 0 || h <= 0 || c.a == 0) {
        return;
    }
    head_path(pen, x, y, w, h, top, bottom);
    pen.list()->PathStroke(col(c), ImDrawFlags_Closed, f(stroke));
}

void segment(const Pen& pen, double x0, double y0, double x1, double y1, Color c, double stroke) {
    pen.list()->AddLine(pen.at(x0, y0), pen.at(x1, y1), col(c), f(stroke));
}

void path(const Pen& pen, std::initializer_list<std::pair<double, double>> points, Color c, double stroke,
          bool closed) {
    auto* dl = pen.list();
    for (const auto& [x, y] : points) {
        dl->PathLineTo(pen.at(x, y));
    }
    dl->PathStroke(col(c), closed ? ImDrawFlags_Closed : ImDrawFlags_None, f(stroke));
}

void convex(const Pen& pen, std::initializer_list<std::pair<double, double>> points, Color c) {
    auto* dl = pen.list();
    // The points must go round a convex shape in order, as ImGui fills them without checking.
    for (const auto& [x, y] : points) {
        dl->PathLineTo(pen.at(x, y));
    }
    dl->PathFillConvex(col(c));
}

void disc(const Pen& pen, double x, double y, double r, Color c) {
    pen.list()->AddCircleFilled(pen.at(x, y), f(r), col(c));
}

void ring(const Pen& pen, double x, double y, double r, Color c, double stroke) {
    pen.list()->AddCircle(pen.at(x, y), f(r), col(c), 0, f(stroke));
}

// Walks the four sides as one continuous line, so the pattern runs on round the corners. The sum
// of dash and gap must be above 0, since each pass advances by it to reach the side's end.
void dashed(const Pen& pen, double x0, double y0, double x1, double y1, Color c, double stroke, double dash,
            double gap) {
    const std::pair<double, double> corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    double carry = 0;  // how far into the dash pattern the next side starts
    for (int s = 0; s < 4; ++s) {
        const auto [ax, ay] = corners[s];
        const auto [bx, by] = corners[s + 1];
        const double len = std::hypot(bx - ax, by - ay);
        // Skipping a side of no length avoids a division by 0 and leaves the carry for the next
        // side.
        if (len <= 0) {
            continue;
        }
        double d = -carry;
        while (d < len) {
            const double a = std::max(d, 0.0);
            const double b = std::min(d + dash, len);
            // After a carry the first dash may have ended before this side began, which leaves
            // nothing to draw.
            if (b > a) {
                segment(pen, ax + (bx - ax) * a / len, ay + (by - ay) * a / len, ax + (bx - ax) * b / len,
                        ay + (by - ay) * b / len, c, stroke);
            }
            d += dash + gap;
        }
        // Here d is one period past the last dash start. With dash 4, gap 3 and a side of 10, d
        // ends at 14 and the carry is 3, so the next side opens with the dash's last 1.
        carry = len - (d - dash - gap);
        carry = std::fmod(std::max(carry, 0.0), dash + gap);
    }
}

void text(const Pen& pen, std::string_view s, const fonts::FontId& font, double x, double y, Color c) {
    if (s.empty()) {
        return;
    }
    const ImVec2 p = pen.at(x, y);
    widgets::detail::paint_text(pen.ui, font, p.x, p.y - font.size * 0.5f, c, s, 0);
}

void clip(const Pen& pen, double x, double y, double w, double h) {
    // The true argument intersects this rectangle with the clip already in force, so a nested clip
    // can only narrow it.
    pen.list()->PushClipRect(pen.at(x, y), pen.at(x + std::max(w, 0.0), y + std::max(h, 0.0)), true);
}

void unclip(const Pen& pen) { pen.list()->PopClipRect(); }

void level_bar(const Pen& pen, double x, double bottom, double height, double level, Color wave, const Colors& c) {
    const double clamped = std::clamp(level, 0.0, 1.0);
    const double bar = std::max(nearest(height * clamped), 1.0);
    fill(pen, x, bottom - bar, 1, bar, wave);
    // Tested first, because a clipping level also passes the hot test. The mark is painted after
    // the bar and covers its top.
    if (level >= 0.98) {
        fill(pen, x, bottom - bar, 1, 2, c.level_clip);
    } else if (clamped >= 0.75) {
        fill(pen, x, bottom - bar, 1, 2, c.level_hot);
    }
}

}  // namespace kavro_editor::editor::timeline::paint::draw

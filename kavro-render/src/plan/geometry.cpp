/*
 * Works out where a picture lies in a frame and how dragging, snapping, aligning or reframing
 * changes that, then does the like for the crop rectangle inside a picture. A transform holds its
 * position as an offset from the frame's middle in fractions of the frame; placed() turns it into
 * pixels, where the geometry is done before results go back to rounded fractions. Crop rectangles
 * are fractions of the picture from 0 to 1. No state is kept, so the drag functions take the value
 * from the start of the drag and the whole movement since.
 */
#include "kavro_render/crop_box.h"
#include "kavro_render/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

namespace kavro_render {

namespace {

// Halves go up, towards positive infinity: at factor 100, 0.125 gives 0.13 and -0.125 gives -0.12.
double round_to(double v, double factor) { return std::floor(v * factor + 0.5) / factor + 0.0; }

double wrap180(double r) {
    r = kavro_core::looks::wrap_degrees(r);
    return r == -180 ? 180 : r;
}

// A transform in pixels: c is the centre, w and h the size before turning, theta the angle in
// radians, ex and ey half the width and height of the upright box around the turned picture.
struct Placed {
    placement::Point c;
    double w, h, theta, ex, ey;
};

Placed placed(const kavro_core::looks::Transform& t, std::optional<placement::Point> base, double W, double H) {
    const auto [bw, bh] = base.value_or(placement::Point{W, H});
    Placed p;
    p.c = {W / 2 + W * t.x, H / 2 + H * t.y};
    p.w = bw * t.scale;
    p.h = bh * t.scale_y.value_or(t.scale);
    p.theta = t.rotation * std::numbers::pi / 180;
    // Absolute values give the extents for any angle: a 200 x 100 picture turned by 90 degrees
    // gets ex 50 and ey 100.
    const double c = std::abs(std::cos(p.theta)), s = std::abs(std::sin(p.theta));
    p.ex = (p.w * c + p.h * s) / 2;
    p.ey = (p.w * s + p.h * c) / 2;
    return p;
}

// The nearest line within the threshold to any of the three edges, earlier candidates winning ties.
std::optional<std::pair<double, double>> snap_axis(double centre, double half, const std::vector<double>& lines,
                                                   double size, double threshold) {
    std::vector<double> candidates = {0, size / 2, size};
    candidates.insert(candidates.end(), lines.begin(), lines.end());
    std::optional<std::pair<double, double>> snap;  // (delta, line)
    for (double edge : {centre - half, centre, centre + half}) {
        for (double line : candidates) {
            const double d = std::abs(line - edge);
            if (d > threshold) continue;
            if (!snap || d < std::abs(snap->first)) snap = std::pair{line - edge, line};
        }
    }
    return snap;
}

double offset6(double v) { return std::abs(v) < 1e-9 ? 0.0 : round_to(v, 1e6); }

}  // namespace

namespace placement {

FrameBox frame_box(const kavro_core::looks::Transform& t, std::optional<Point> base, double W, double H) {
    const Placed p = placed(t, base, W, H);
    const double c = std::cos(p.theta), s = std::sin(p.theta);
    FrameBox box;
    // Corners run clockwise from the picture's own top left and turn with it, so the first need
    // not be the topmost on screen.
    const Point local[] = {{-p.w / 2, -p.h / 2}, {p.w / 2, -p.h / 2}, {p.w / 2, p.h / 2}, {-p.w / 2, p.h / 2}};
    for (int i = 0; i < 4; ++i) {
        box.corners[i] = {p.c.first + c * local[i].first - s * local[i].second,
                          p.c.second + s * local[i].first + c * local[i].second};
    }
    box.min = {p.c.first - p.ex, p.c.second - p.ey};
    box.max = {p.c.first + p.ex, p.c.second + p.ey};
    box.centre = p.c;
    box.size = {p.w, p.h};
    return box;
}

namespace {

// A picture's box at scale 1 in a W x H frame: its size fitted inside the frame.
Point natural_box(std::optional<Point> size, double W, double H) {
    // Written as a negated test so that NaN also counts as an unknown size.
    if (!size || !(size->first > 0) || !(size->second > 0)) return {W, H};
    const double s = std::min(W / size->first, H / size->second);
    return {size->first * s, size->second * s};
}

// How far a box from `low` to `high` must move along one side of a frame `side` long to lie inside it.
double inside(double low, double high, double side) {
    if (low < 0) return -low;
    // For a box longer than the side the low edge wins: from 50 to 1150 on a side of 1000, the
    // move is -50 and not -150.
    if (high > side) return std::max(side - high, -low);
    return 0;
}

}  // namespace

std::vector<kavro_core::looks::Transform> group_into_frame(const std::vector<GroupPart>& parts, Point from, Point to) {
    std::vector<kavro_core::looks::Transform> out;
    out.reserve(parts.size());
    const auto [W0, H0] = from;
    const auto [W, H] = to;
    if (parts.empty() || !(W0 > 0 && H0 > 0 && W > 0 && H > 0)) {
        for (const GroupPart& part : parts) out.push_back(part.transform);
        return out;
    }
    // The group's box in the frame it was laid out in.
    std::vector<FrameBox> boxes;
    Point low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Point high{-low.first, -low.second};
    for (const GroupPart& part : parts) {
        boxes.push_back(frame_box(part.transform, natural_box(part.size, W0, H0), W0, H0));
        low = {std::min(low.first, boxes.back().min.first), std::min(low.second, boxes.back().min.second)};
        high = {std::max(high.first, boxes.back().max.first), std::max(high.second, boxes.back().max.second)};
    }
    const Point centre{(low.first + high.first) / 2, (low.second + high.second) / 2};
    // The group grows or shrinks as one picture of its box's shape would, so that a change of shape and its way back
    // give the group as it was.
    const Point box{std::max(high.first - low.first, 1e-9), std::max(high.second - low.second, 1e-9)};
    // Both terms are the scale at which the group's box would just fit, in the new and the old
    // frame. A 960 x 540 box going from 1920 x 1080 to 1080 x 1920 gives 1.125 / 2 = 0.5625. The
    // lower limit on the box's sides avoids dividing by zero.
    const double f = std::min(W / box.first, H / box.second) / std::min(W0 / box.first, H0 / box.second);
    // The box keeps its centre's place as fractions of the frame, and stays inside the frame if it lay inside it.
    Point at{centre.first / W0 * W, centre.second / H0 * H};
    const double half_w = (high.first - low.first) * f / 2, half_h = (high.second - low.second) * f / 2;
    // Each axis is judged alone, so a group that already stuck out sideways is not pulled in
    // there. The slack of 1e-9 absorbs rounding for a group that exactly fills the frame.
    if (low.first >= -1e-9 && high.first <= W0 + 1e-9) at.first += inside(at.first - half_w, at.first + half_w, W);
    if (low.second >= -1e-9 && high.second <= H0 + 1e-9) {
        at.second += inside(at.second - half_h, at.second + half_h, H);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        kavro_core::looks::Transform t = parts[i].transform;
        const Point c{at.first + f * (boxes[i].centre.first - centre.first),
                      at.second + f * (boxes[i].centre.second - centre.second)};
        // The part's size in the new frame is f times its size in the old one.
        const Point was = natural_box(parts[i].size, W0, H0), now = natural_box(parts[i].size, W, H);
        // Scales are relative to the fitted size, which differs between frames, so it is divided
        // out. With the numbers above, a 16:9 part at scale 0.5 goes from a fitted width of 1920
        // to 1080 and ends at 0.5 * 0.5625 * 1920 / 1080 = 0.5.
        t.scale = std::clamp(t.scale * f * was.first / now.first, 0.05, 5.0);
        if (t.scale_y) *t.scale_y = std::clamp(*t.scale_y * f * was.second / now.second, 0.05, 5.0);
        t.x = offset6((c.first - W / 2) / W);
        t.y = offset6((c.second - H / 2) / H);
        out.push_back(t);
    }
    return out;
}

kavro_core::looks::Transform scale_by_drag(const kavro_core::looks::Transform& t, Point start, Point current, double W,
                                           double H) {
    const Placed p = placed(t, std::nullopt, W, H);
    const Point a{start.first - p.c.first, start.second - p.c.second};
    const Point b{current.first - p.c.first, current.second - p.c.second};
    kavro_core::looks::Transform out = t;
    auto clamp_scale = [](double v) { return std::clamp(round_to(v, 1e4), 0.05, 5.0); };
    if (!t.scale_y) {
        const double la = std::hypot(a.first, a.second);
        // A grab within a pixel of the centre has no useful distance to compare with, and could
        // divide by zero.
        if (la < 1) return t;
        double s = clamp_scale(t.scale * std::hypot(b.first, b.second) / la);
        if (std::abs(s - 1) < 0.02) s = 1;
        out.scale = s;
        return out;
    }
    const double c = std::cos(p.theta), s = std::sin(p.theta);
    // Turning both pointer offsets back by the angle puts them on the picture's own axes, so width
    // and height scale separately even when it is rotated. An axis grabbed less than a pixel from
    // its middle keeps its scale.
    const double ax = a.first * c + a.second * s, ay = -a.first * s + a.second * c;
    const double bx = b.first * c + b.second * s, by = -b.first * s + b.second * c;
    if (std::abs(ax) >= 1) out.scale = clamp_scale(t.scale * std::abs(bx) / std::abs(ax));
    if (std::abs(ay) >= 1) out.scale_y = clamp_scale(*t.scale_y * std::abs(by) / std::abs(ay));
    return out;
}

kavro_core::looks::Transform rotate_by_drag(const kavro_core::looks::Transform& t, Point start, Point current, double W,
                                            double H) {
    const Point c{W / 2 + W * t.x, H / 2 + H * t.y};
    const double deg = 180 / std::numbers::pi;
    double r = t.rotation + deg * std::atan2(current.second - c.second, current.first - c.first) -
               deg * std::atan2(start.second - c.second, start.first - c.first);
    r = wrap180(r);
    const double u = 90 * std::floor(r / 90 + 0.5);
    // u is the nearest quarter turn. At -178 it is -180, two degrees off, so the result is wrapped
    // again and ends as 180.
    if (std::abs(r - u) <= 3) r = wrap180(u);
    kavro_core::looks::Transform out = t;
    out.rotation = round_to(r, 100);
    return out;
}

Snapped snap_move_lines(const kavro_core::looks::Transform& t, std::optional<Point> base,
                        const std::vector<double>& x_lines, const std::vector<double>& y_lines, double dx, double dy,
                        double W, double H, double threshold) {
    const Placed p = placed(t, base, W, H);
    double x = t.x + dx / W, y = t.y + dy / H;
    Snapped out{t, {}, {}};
    const double cx = W / 2 + W * x;
    if (auto s = snap_axis(cx, p.ex, x_lines, W, threshold)) {
        x = (cx + s->first - W / 2) / W;
        out.x_lines.push_back(s->second);
    }
    const double cy = H / 2 + H * y;
    if (auto s = snap_axis(cy, p.ey, y_lines, H, threshold)) {
        y = (cy + s->first - H / 2) / H;
        out.y_lines.push_back(s->second);
    }
    out.transform.x = offset6(x);
    out.transform.y = offset6(y);
    return out;
}

kavro_core::looks::Transform align_transform(const kavro_core::looks::Transform& t, std::uint8_t alignment,
                                             std::optional<Point> base, double W, double H) {
    // The turned box's extents are used, so a rotated picture touches the edge with its outermost
    // corner. 0 to 2 set left, middle and right, 3 to 5 top, middle and bottom; other values move
    // nothing.
    const Placed p = placed(t, base, W, H);
    Point c = p.c;
    switch (alignment) {
        case 0:
            c.first = p.ex;
            break;
        case 1:
            c.first = W / 2;
            break;
        case 2:
            c.first = W - p.ex;
            break;
        case 3:
            c.second = p.ey;
            break;
        case 4:
            c.second = H / 2;
            break;
        case 5:
            c.second = H - p.ey;
            break;
        default:
            break;
    }
    kavro_core::looks::Transform out = t;
    out.x = round_to((c.first - W / 2) / W, 1e6);
    out.y = round_to((c.second - H / 2) / H, 1e6);
    return out;
}

}  // namespace placement

namespace crop_box {

std::ostream& operator<<(std::ostream& out, Handle h) {
    // Indexed by the handle's value, so the names must stay in the order of the enumeration.
    constexpr const char* NAMES[] = {"Move", "N", "S", "E", "W", "Ne", "Nw", "Se", "Sw"};
    return out << NAMES[static_cast<int>(h)];
}

rects::Rect drag_box(const rects::Rect& r, Handle handle, std::optional<double> lock, double dx, double dy, double pw,
                     double ph) {
    // clamp(v, lo, hi) = min(hi, max(lo, v)): when lo exceeds hi, hi wins.
    auto clamp = [](double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); };
    const double right = r.x + r.w, bottom = r.y + r.h;
    double x = r.x, y = r.y, w = r.w, h = r.h;
    const bool n = handle == Handle::N || handle == Handle::Ne || handle == Handle::Nw;
    const bool s = handle == Handle::S || handle == Handle::Se || handle == Handle::Sw;
    const bool e = handle == Handle::E || handle == Handle::Ne || handle == Handle::Se;
    const bool wst = handle == Handle::W || handle == Handle::Nw || handle == Handle::Sw;
    const bool locked = lock && *lock > 0 && pw > 0 && ph > 0;
    if (handle == Handle::Move) {
        x = clamp(r.x + dx, 0, 1 - r.w);
        y = clamp(r.y + dy, 0, 1 - r.h);
    } else if (!locked) {
        double nx = r.x, nr = right, ny = r.y, nb = bottom;
        if (wst) nx = std::min(right - 0.05, std::max(0.0, r.x + dx));
        if (e) nr = std::min(1.0, std::max(r.x + 0.05, right + dx));
        if (n) ny = std::min(bottom - 0.05, std::max(0.0, r.y + dy));
        if (s) nb = std::min(1.0, std::max(r.y + 0.05, bottom + dy));
        x = nx, y = ny, w = nr - nx, h = nb - ny;
    } else {
        // lock is a ratio of pixels while the box is in fractions: a square lock on 1920 x 1080
        // gives a = 0.5625, the box's width over its height.
        const double a = *lock * ph / pw;
        // The least width at which both the width and the height, w / a, reach 0.05.
        const double m = std::max(0.05 * a, 0.05);
        const bool corner = (n || s) && (e || wst);
        if (corner) {
            const double wh = e ? r.w + dx : r.w - dx;
            const double wv = s ? a * (r.h + dy) : a * (r.h - dy);
            // Of the two widths the pointer asks for, the one further from the present width
            // leads.
            const double chosen = std::abs(wv - r.w) > std::abs(wh - r.w) ? wv : wh;
            // The most width there is before either side meets the border, with the height's room
            // turned into width. It is applied last below, so it beats the minimum.
            const double room = std::min(e ? 1 - r.x : right, a * (s ? 1 - r.y : bottom));
            w = std::min(room, std::max(m, chosen));
            h = w / a;
            x = e ? r.x : right - w;
            y = s ? r.y : bottom - h;
        } else if (s || n) {
            h = std::min(std::min(s ? 1 - r.y : bottom, 1 / a), std::max(m / a, s ? r.h + dy : r.h - dy));
            w = a * h;
            y = s ? r.y : bottom - h;
            // The undragged side grows evenly about its middle, then shifts back if that crosses a
            // border.
            x = clamp(r.x + r.w / 2 - w / 2, 0, 1 - w);
        } else {
            w = std::min(std::min(e ? 1 - r.x : right, a), std::max(m, e ? r.w + dx : r.w - dx));
            x = e ? r.x : right - w;
            h = w / a;
            y = clamp(r.y + r.h / 2 - h / 2, 0, 1 - h);
        }
    }
    return {round_to(x, 1e6), round_to(y, 1e6), round_to(w, 1e6), round_to(h, 1e6)};
}

Facing facing_of(bool flip_h, bool flip_v, double rotation) {
    const double quarters = std::isfinite(rotation) ? std::floor(rotation / 90 + 0.5) : 0;
    // Reduced to 0..3 before the cast, so a huge rotation does not overflow the int. A rotation of
    // -90 gives quarters of -1, then 3.
    const int turns = static_cast<int>(std::fmod(std::fmod(quarters, 4) + 4, 4));
    return {flip_h, flip_v, turns};
}

namespace {

// One quarter turn clockwise of a rectangle of fractions: the top-left corner goes to the top right.
rects::Rect turned(const rects::Rect& r) { return {round_to(1 - r.y - r.h, 1e9), r.x, r.h, r.w}; }

}  // namespace

rects::Rect shown_of(const rects::Rect& kept, const Facing& facing) {
    rects::Rect r = kept;
    for (int i = 0; i < facing.quarter_turns; ++i) r = turned(r);
    return r;
}

rects::Rect kept_of(const rects::Rect& shown, const Facing& facing) {
    rects::Rect r = shown;
    // Undoes shown_of by completing the circle: one turn is followed by three more. Flips play no
    // part in either.
    for (int i = 0; i < (4 - facing.quarter_turns) % 4; ++i) r = turned(r);
    return r;
}

std::pair<double, double> source_at(std::pair<double, double> shown, const Facing& facing) {
    auto [x, y] = shown;
    // Undo the turns (a quarter turn back takes (x, y) to (y, 1 - x)), then the mirror.
    for (int i = 0; i < facing.quarter_turns; ++i) std::tie(x, y) = std::pair{y, 1 - x};
    // The mirrors go last because the picture is mirrored before it is turned; undone first, they
    // would flip the wrong axis after an odd turn.
    if (facing.flip_h) x = 1 - x;
    if (facing.flip_v) y = 1 - y;
    return {x, y};
}

std::pair<double, double> shown_size(double w, double h, const Facing& facing) {
    return facing.quarter_turns % 2 == 1 ? std::pair{h, w} : std::pair{w, h};
}

}  // namespace crop_box

}  // namespace kavro_render

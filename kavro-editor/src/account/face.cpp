/*
 * Draws an animated face into an ImGui draw list: an optional body picture, two eyes, a mouth
 * stroked as a polyline, and extras for sleep, sweat and dizziness. The state lives in Face:
 * set_mood picks the mouth to blend towards, step moves the state on with time, and paint_with
 * only reads it, so a frame steps first and then paints with the same clock. Until the intro is
 * over, step leaves the pose alone and progress times the picture. Shapes are in design units with
 * y running down, and Placement turns them into pixels inside the rectangle chosen by bounce.
 */
#include "kavro_editor/account/face.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "detail/draw.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::face {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The right eye reuses the left eye's picture, so these centres are what sets the two apart.
constexpr Point LEFT_EYE{187.6f, 207.5f};
constexpr Point RIGHT_EYE{398.0f, 195.0f};
// The eye picture around its own eye centre.
constexpr float EYE_LEFT = 187.6f, EYE_RIGHT = 422.02097f, EYE_TOP = 207.5f, EYE_BOTTOM = 401.03302f;
constexpr float WINK_RIGHT = 211.62097f;
constexpr float MOUTH_WIDTH = 48.0f;

// Points along the happy mouth from its left end, under the face, over a loop at the right and
// back down to (369.1, 428.2). The curve in mouth_shape passes through them in this order.
constexpr std::array<Point, 56> SMILE{{
    {137.4f, 356.3f}, {144.5f, 368.3f}, {149.9f, 376.7f}, {156.9f, 386.4f}, {164.6f, 395.5f}, {173, 404.1f},
    {181.7f, 412.3f}, {191.1f, 419.8f}, {200.9f, 426.6f}, {211.2f, 432.7f}, {221.8f, 438.2f}, {232.7f, 443.1f},
    {243.9f, 447.4f}, {255.3f, 450.9f}, {266.9f, 453.7f}, {278.7f, 455.7f}, {290.6f, 457.1f}, {302.6f, 457.9f},
    {314.5f, 458.3f}, {326.5f, 458.1f}, {338.3f, 457.1f}, {350, 455.3f},    {361.6f, 452.7f}, {373, 449.3f},
    {384.1f, 445.2f}, {395.1f, 440.4f}, {405.7f, 435.1f}, {416.1f, 429.1f}, {426.1f, 422.5f}, {435.5f, 415.2f},
    {444.4f, 407.1f}, {452.5f, 398.4f}, {459.7f, 388.9f}, {465.9f, 378.7f}, {470.8f, 367.8f}, {474.3f, 356.4f},
    {476, 344.7f},    {475.3f, 333},    {472, 321.8f},    {465.7f, 312.2f}, {456.9f, 304.9f}, {446.1f, 300.7f},
    {434.7f, 300},    {423.4f, 302.6f}, {413.1f, 308.2f}, {404.1f, 315.8f}, {396.9f, 325.1f}, {391.1f, 335.5f},
    {386.3f, 346.5f}, {382.4f, 357.8f}, {379.2f, 369.3f}, {376.7f, 381},    {374.5f, 392.8f}, {372.1f, 404.5f},
    {370.4f, 414.3f}, {369.1f, 428.2f},
}};

// The pose a mood settles into: tilt in degrees, positive clockwise on screen because y runs down,
// and a scale for each eye.
struct MoodLook {
    float tilt, left, right;
};
MoodLook look_of(Mood mood) {
    switch (mood) {
        case Mood::Puzzled:
            return {-8, 0.82f, 1.12f};
        case Mood::Surprised:
            return {0, 1.28f, 1.28f};
        case Mood::Sad:
            return {3, 0.92f, 0.92f};
        case Mood::Happy:
        case Mood::Neutral:
            break;
    }
    // Happy and Neutral share this plain pose; they differ in the mouth and in the wink that step
    // gives to Happy.
    return {0, 1, 1};
}

float smoothstep(float x) { return x * x * (3 - 2 * x); }
// Runs from 0 to 1 but overshoots on the way: 0.5 gives about 1.09, so what it scales pops past
// full size before settling.
float ease_out_back(float x) { return 1 + 2.70158f * std::pow(x - 1, 3.0f) + 1.70158f * std::pow(x - 1, 2.0f); }
float clamp01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }
float towards(float value, float target, float k) { return value + (target - value) * k; }

float distance(Point a, Point b) { return std::hypot(b.first - a.first, b.second - a.second); }

// Design units onto the face rectangle, turned by the tilt about its centre.
struct Placement {
    ui::Rect rect;
    float tilt_deg;
    [[nodiscard]] ImVec2 operator()(Point p) const {
        // Scaling comes before the turn, so a squash acts along the face's own axes and a tilted
        // face is not skewed.
        const float x = rect.min_x + p.first / BOX_W * rect.width();
        const float y = rect.min_y + p.second / BOX_H * rect.height();
        const float a = tilt_deg * PI / 180;
        const float dx = x - rect.center_x(), dy = y - rect.center_y();
        return {rect.center_x() + dx * std::cos(a) - dy * std::sin(a),
                rect.center_y() + dx * std::sin(a) + dy * std::cos(a)};
    }
};

ImTextureID texture_id(const ui::Texture& t) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(t.id));
}

// One picture as a textured quad from design corners (top-left, top-right, bottom-right, bottom-left).
void quad(const ui::Ui& ui, const ui::Texture& t, const Placement& at, const std::array<Point, 4>& corners,
          ui::Color tint) {
    ui::detail::draw_list(ui)->AddImageQuad(texture_id(t), at(corners[0]), at(corners[1]), at(corners[2]),
                                            at(corners[3]), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1),
                                            ui::detail::im_color(tint));
}

// The eye picture about `centre`, scaled and turned (degrees) about that centre.
void eye(const ui::Ui& ui, const ui::Texture& t, const Placement& at, Point centre, float sx, float sy, float turn,
         ui::Color tint) {
    const float a = turn * PI / 180;
    auto corner = [&](float dx, float dy) {
        dx *= sx;
        dy *= sy;
        return Point{centre.first + dx * std::cos(a) - dy * std::sin(a),
                     centre.second + dx * std::sin(a) + dy * std::cos(a)};
    };
    quad(ui, t, at,
         {corner(-EYE_LEFT, -EYE_TOP), corner(EYE_RIGHT, -EYE_TOP), corner(EYE_RIGHT, EYE_BOTTOM),
          corner(-EYE_LEFT, EYE_BOTTOM)},
         tint);
}

// Stretches the bar sideways only, about the right eye's x. At h = 1 it spans 0 to 609.62, at h =
// 0.5 it spans 199 to 503.81.
void wink_bar(const ui::Ui& ui, const ui::Texture& t, const Placement& at, float h, ui::Color tint) {
    const float l = RIGHT_EYE.first - RIGHT_EYE.first * h, r = RIGHT_EYE.first + WINK_RIGHT * h;
    quad(ui, t, at, {Point{l, 0}, Point{r, 0}, Point{r, BOX_H}, Point{l, BOX_H}}, tint);
}

Points mapped(const Points& points, const Placement& at) {
    Points out;
    out.reserve(points.size());
    for (const auto& p : points) {
        const auto v = at(p);
        out.emplace_back(v.x, v.y);
    }
    return out;
}

}  // namespace

// Spreads 120 points evenly by length along the line. Any non-empty input gives that same count, a
// single point being repeated, so step can blend two mouths index by index however they were
// built.
Points resample(const Points& p) {
    if (p.empty()) return {};
    const std::size_t n = p.size();
    std::vector<float> lengths(n, 0);
    for (std::size_t i = 1; i < n; ++i) lengths[i] = lengths[i - 1] + distance(p[i - 1], p[i]);
    const float total = lengths[n - 1];
    Points out;
    out.reserve(120);
    std::size_t j = 0;
    for (int i = 0; i < 120; ++i) {
        if (n == 1) {
            out.push_back(p[0]);
            continue;
        }
        // Dividing by 119 puts the last sample at the full length. Since d only grows, j never has
        // to go back, and j + 2 < n keeps j + 1 a valid index even if rounding lifts d past the
        // end.
        const float d = total * static_cast<float>(i) / 119;
        while (j + 2 < n && d > lengths[j + 1]) ++j;
        // With running lengths 0, 10, 30 and d = 15, j is 1 and u is (15 - 10) / 20 = 0.25. The
        // floor of 1e-6 avoids a division by zero where neighbouring points coincide.
        const float u = (d - lengths[j]) / std::max(lengths[j + 1] - lengths[j], 1e-6f);
        out.emplace_back(p[j].first + (p[j + 1].first - p[j].first) * u,
                         p[j].second + (p[j + 1].second - p[j].second) * u);
    }
    return out;
}

Points mouth_shape(Mood mood) {
    Points raw;
    switch (mood) {
        case Mood::Happy: {
            const int last = static_cast<int>(SMILE.size()) - 1;
            // A Catmull-Rom curve: each segment runs from p1 to p2 and takes its slopes from the
            // neighbours, with the indices clamped at both ends. The 55 segments of 8 samples plus
            // the last point give 441 points.
            for (int k = 0; k < last; ++k) {
                const auto& p0 = SMILE[static_cast<std::size_t>(std::max(k - 1, 0))];
                const auto& p1 = SMILE[static_cast<std::size_t>(k)];
                const auto& p2 = SMILE[static_cast<std::size_t>(k + 1)];
                const auto& p3 = SMILE[static_cast<std::size_t>(std::min(k + 2, last))];
                // Stops short of t = 1, which would be p2, because the next segment emits that
                // point as its own t = 0.
                for (int s = 0; s < 8; ++s) {
                    const float t = static_cast<float>(s) / 8, t2 = t * t, t3 = t2 * t;
                    auto at = [&](float a0, float a1, float a2, float a3) {
                        return 0.5f * (2 * a1 + (a2 - a0) * t + (2 * a0 - 5 * a1 + 4 * a2 - a3) * t2 +
                                       (-a0 + 3 * a1 - 3 * a2 + a3) * t3);
                    };
                    raw.emplace_back(at(p0.first, p1.first, p2.first, p3.first),
                                     at(p0.second, p1.second, p2.second, p3.second));
                }
            }
            raw.push_back(SMILE.back());
            break;
        }
        case Mood::Neutral:
            for (int k = 0; k < 40; ++k) raw.emplace_back(205 + 215 * static_cast<float>(k) / 39, 440);
            break;
        case Mood::Puzzled:
            for (int k = 0; k < 80; ++k) {
                const float t = static_cast<float>(k) / 79;
                // One and a half waves, 15 high, on a line that climbs from y = 440 to 418.
                raw.emplace_back(215 + 200 * t, 440 - 22 * t + 15 * std::sin(3 * PI * t));
            }
            break;
        case Mood::Surprised:
            for (int k = 0; k < 80; ++k) {
                // The last step returns to the starting angle at the top of the ellipse, so the
                // open polyline meets itself.
                const float a = 2 * PI * static_cast<float>(k) / 79;
                raw.emplace_back(318 + 38 * std::sin(a), 432 - 44 * std::cos(a));
            }
            break;
        case Mood::Sad:
            for (int k = 0; k < 60; ++k) {
                const float t = static_cast<float>(k) / 59;
                // The ends sit at y = 468 and the middle at 424, which is higher on screen, so the
                // corners hang down.
                raw.emplace_back(205 + 215 * t, 468 - 44 * std::sin(PI * t));
            }
            break;
    }
    return resample(raw);
}

// Three turns with the radius growing in step with the angle. A change of phase rotates the spiral
// without altering its shape.
Points spiral(Point centre, float radius, float phase) {
    Points out;
    out.reserve(91);
    for (int i = 0; i <= 90; ++i) {
        const float a = 6 * PI * static_cast<float>(i) / 90;
        const float r = radius * static_cast<float>(i) / 90;
        out.emplace_back(centre.first + std::cos(a + phase) * r, centre.second + std::sin(a + phase) * r);
    }
    return out;
}

// Cuts the line at a share of its length and interpolates the end point, so a stroke grows
// smoothly instead of point by point. Progress 0 leaves just the first point; fewer than two
// points give nothing.
Points pen_points(const Points& points, float progress) {
    if (points.size() < 2) return {};
    float total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += distance(points[i - 1], points[i]);
    float budget = total * std::clamp(progress, 0.0f, 1.0f);
    Points out{points[0]};
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (budget <= 0) break;
        const float d = distance(points[i - 1], points[i]);
        if (d <= budget) {
            out.push_back(points[i]);
            budget -= d;
        } else {
            // The cut falls inside this segment: with 3 left to spend on a length of 12, f is
            // 0.25.
            const float f = budget / std::max(d, 1e-6f);
            out.emplace_back(points[i - 1].first + (points[i].first - points[i - 1].first) * f,
                             points[i - 1].second + (points[i].second - points[i - 1].second) * f);
            budget = 0;
        }
    }
    return out;
}

void pen(const ui::Ui& ui, const Points& points, ui::Color ink, float progress, float width) {
    const auto drawn = pen_points(points, progress);
    if (drawn.empty()) return;
    const bool clear = ink.a == 0;
    const float stroke = clear ? 0 : width;
    auto* dl = ui::detail::draw_list(ui);
    std::vector<ImVec2> path;
    path.reserve(drawn.size());
    for (const auto& [x, y] : drawn) path.emplace_back(x, y);
    if (stroke > 0 && path.size() > 1) {
        dl->AddPolyline(path.data(), static_cast<int>(path.size()), ui::detail::im_color(ink), ImDrawFlags_None,
                        stroke);
    }
    // The circles round off the ends, which a polyline leaves flat. At progress 0 both land on the
    // first point and make a dot.
    dl->AddCircleFilled(path.front(), width / 2, ui::detail::im_color(ink));
    dl->AddCircleFilled(path.back(), width / 2, ui::detail::im_color(ink));
}

Face drawn_in(double start, double duration) {
    Face f;
    f.born = start;
    // std::max alone would let NaN through, because comparing with NaN is false. The floor keeps
    // intro above zero, as progress divides by it.
    f.intro = std::isnan(duration) ? 0.1 : std::max(duration, 0.1);
    f.last = start;
    f.from = f.to = f.mouth = mouth_shape(Mood::Happy);
    return f;
}

// Assigns a whole new Face, so mood, act and the running effects go back to their defaults along
// with the clock.
void Face::replay(double now) { *this = drawn_in(now, 1.9); }

void Face::set_mood(Mood next) {
    if (next == mood) return;
    // Starts from the mouth as it is now, not from the old target, so a change in the middle of a
    // blend does not jump. The early return above keeps repeated calls with one mood from
    // restarting the blend.
    from = mouth;
    to = mouth_shape(next);
    morph = 0;
    mood = next;
}

// Maps the real intro length onto a fixed timeline of 2.4, so the times in paint_intro hold for
// any duration. With intro at 1.9, 0.95 s after born gives 1.2.
double Face::progress(double now) const { return std::min((now - born) * 2.4 / intro, 2.4); }

void Face::step(double now) {
    const double prev = last;
    // Updated even while the intro runs, so the first step after it does not count the whole intro
    // as elapsed time.
    last = now;
    if (!intro_over(now)) return;
    // A clock that runs backwards counts as 0 and a long gap as 0.05 s, so a stalled frame cannot
    // make the pose leap.
    const auto dt = static_cast<float>(std::clamp(now - prev, 0.0, 0.05));
    if (act == Act::LookAround) look_target = {8 * static_cast<float>(std::sin(now / 0.52)), -2};
    if (act == Act::Asleep) {
        eyes_shut = true;
        look_target = {0, 2};
    }
    // A blend takes 0.38 s of stepped time. The mouth is mixed afresh from both end shapes on each
    // step, so errors do not add up.
    morph = std::min(morph + dt / 0.38f, 1.0f);
    const float s = smoothstep(morph);
    for (std::size_t i = 0; i < std::min(from.size(), to.size()) && i < mouth.size(); ++i) {
        mouth[i] = {from[i].first + (to[i].first - from[i].first) * s,
                    from[i].second + (to[i].second - from[i].second) * s};
    }
    // The share of the remaining gap to close: 16% for a step of 0.016 s, and at most half with dt
    // capped at 0.05.
    const float k = std::min(10 * dt, 1.0f);
    look = {towards(look.first, look_target.first, k), towards(look.second, look_target.second, k)};
    const float closed_target = eyes_shut ? 1.0f : 0.0f;
    closed = towards(closed, closed_target, k);
    // Easing only approaches its target, so the last 0.002 is snapped to leave the lids exactly
    // open or shut.
    if (std::abs(closed - closed_target) < 0.002f) closed = closed_target;
    peek = towards(peek, peeking ? 1.0f : 0.0f, k);
    // Unlike the eased values, the wink moves at a fixed rate, 0.24 s from open to full, in either
    // direction.
    const float wink_target = act == Act::Idle && mood == Mood::Happy && !eyes_shut ? 1.0f : 0.0f;
    const float most = dt / 0.24f;
    wink += std::clamp(wink_target - wink, -most, most);
    const float k2 = std::min(9 * dt, 1.0f);
    const auto target = look_of(mood);
    eye_scale = {towards(eye_scale.first, target.left, k2), towards(eye_scale.second, target.right, k2)};
    tilt = towards(tilt, target.tilt, k2);
}

namespace {

// Where the face is drawn in this frame: its box after the hop, the squash and the shake.
ui::Rect bounce(const Face& f, bool in_intro, double p, double now, float cx, float cy, float size) {
    // In the intro the hop begins at p = 1.5, just as the mouth is complete, and ends at 2.35;
    // afterwards it lasts 0.9 s from hop_at.
    const double hop = in_intro ? std::clamp((p - 1.5) / 0.85, 0.0, 1.0) : (now - f.hop_at) / 0.9;
    float jump = 0, squash = 0;
    if (hop > 0 && hop < 1) {
        // Two arcs, the second much lower: d is about 0.67 at hop 0.25 and 0.14 at 0.75, which
        // lifts the face by 0.19 and 0.04 of its size.
        const double d = std::pow(1 - hop, 1.4) * std::abs(std::sin(2 * std::numbers::pi * hop));
        jump = static_cast<float>(0.28 * size * d);
        // Near the ground the face gets wider and shorter; once d passes a third, only the slight
        // stretch is left. At hop 0.5, d is 0 and squash is 0.07.
        squash = static_cast<float>(0.14 * (1 - hop) * std::max(1 - 3 * d, 0.0) - 0.05 * d);
    }
    // Three swings that fade out over 0.65 s, staying within 7 pixels at size 134 and in
    // proportion at other sizes.
    const double shake = (now - f.shake_at) / 0.65;
    const float dx = shake >= 0 && shake < 1
                         ? static_cast<float>((1 - shake) * (size / 134) * 7 * std::sin(6 * std::numbers::pi * shake))
                         : 0.0f;
    const float w = size * (1 + squash), h = size * (1 - squash);
    // The height is measured up from the bottom edge, so a squashed face stays on the ground
    // instead of shrinking about its middle.
    const float bottom = cy + size / 2 - jump;
    return ui::Rect{cx + dx - w / 2, bottom - h, cx + dx + w / 2, bottom};
}

// The face's pictures: the eye and the wink bar.
struct Features {
    std::optional<ui::Texture> eye;
    std::optional<ui::Texture> wink;
    float mouth_width = 0;
};

// The intro at `p` seconds: the eyes open, the right one winks and the mouth is drawn in.
void paint_intro(const ui::Ui& ui, const Face& f, const Placement& at, const Features& k, double p, ui::Color ink) {
    // The stages overlap: left eye 0.42 to 0.66, right eye 0.5 to 0.74, mouth 0.78 to 1.5, wink
    // 0.98 to 1.16 and its bar 1.06 to 1.24.
    const float e = clamp01((p - 0.42) / 0.24);
    if (e > 0 && k.eye) eye(ui, *k.eye, at, LEFT_EYE, ease_out_back(e), ease_out_back(e), 0, ink);
    const float r = clamp01((p - 0.5) / 0.24);
    const float wk = smoothstep(clamp01((p - 0.98) / 0.18));
    // The winking eye flattens to a tenth of its height while it widens and turns, and is dropped
    // at wk = 1, when the bar has taken its place.
    if (r > 0 && wk < 1 && k.eye) {
        eye(ui, *k.eye, at, RIGHT_EYE, ease_out_back(r) * (1 + 0.35f * wk), ease_out_back(r) * (1 - 0.9f * wk),
            -11 * wk, ink);
    }
    const float q = clamp01((p - 1.06) / 0.18);
    if (q > 0 && k.wink) wink_bar(ui, *k.wink, at, 0.4f + 0.6f * ease_out_back(q), ink.times(std::min(2 * q, 1.0f)));
    const float m = clamp01((p - 0.78) / 0.72);
    if (m > 0) pen(ui, mapped(f.to, at), ink, smoothstep(m), k.mouth_width);
}

// The eyes where they look: two turning spirals while dizzy, else the eyes closed, winking or peeking as they are.
void paint_eyes(const ui::Ui& ui, const Face& f, const Placement& at, const Features& k, double now, float size,
                ui::Color ink) {
    // A look is in hundredths of the box, so 8 moves both eyes by 8% of its width.
    const Point gaze{f.look.first / 100 * BOX_W, f.look.second / 100 * BOX_H};
    if (f.act == Act::Dizzy) {
        const auto phase = static_cast<float>(7.85 * now);
        const float stroke = ink.a == 0 ? 0 : std::max(0.02f * size, 1.5f);
        for (const auto& [centre, turn] : {std::pair{LEFT_EYE, -phase}, std::pair{RIGHT_EYE, phase}}) {
            // The centre is mapped to pixels first and the radius is in pixels too, so the spirals
            // stay round on a squashed face.
            const auto c = at(Point{gaze.first + centre.first, gaze.second + centre.second});
            const auto points = spiral({c.x, c.y}, 0.13f * size, turn);
            std::vector<ImVec2> path;
            for (const auto& [x, y] : points) path.emplace_back(x, y);
            if (stroke > 0) {
                ui::detail::draw_list(ui)->AddPolyline(path.data(), static_cast<int>(path.size()),
                                                       ui::detail::im_color(ink), ImDrawFlags_None, stroke);
            }
        }
    } else if (k.eye) {
        eye(ui, *k.eye, at, {gaze.first + LEFT_EYE.first, gaze.second + LEFT_EYE.second}, f.eye_scale.first,
            f.eye_scale.first * (1 - 0.88f * f.closed), 0, ink);
        // The eye and the bar cross over: the bar comes in from wk = 0.45 while the eye is drawn
        // up to 0.97. At wk = 0.725, o is 0.5 and the bar is at scale 0.7 and half opaque.
        const float wk = smoothstep(f.wink);
        if (wk < 0.97f) {
            // Peeking lifts the right lid alone: with closed at 1 and peek at 0.5, the lid factor
            // is 1 - 0.88 * 0.5 = 0.56.
            eye(ui, *k.eye, at, {gaze.first + RIGHT_EYE.first, gaze.second + RIGHT_EYE.second},
                f.eye_scale.second * (1 + 0.35f * wk),
                f.eye_scale.second * (1 - 0.9f * wk) * (1 - 0.88f * f.closed * (1 - f.peek)), -11 * wk, ink);
        }
        const float o = std::max((wk - 0.45f) / 0.55f, 0.0f);
        if (o > 0 && k.wink) wink_bar(ui, *k.wink, at, 0.4f + 0.6f * o, ink.times(std::min(o, 1.0f)));
    }
}

// Asleep: three letters rising over the face's top left, fading in and out.
void paint_sleep(const ui::Ui& ui, const Face& f, const ui::Rect& rect, double now, float size) {
    const ui::Color letters = f.sleep_color.value_or(ui::Color{232, 237, 255, 255});
    constexpr std::array<const char*, 3> Z{"z", "z", "Z"};
    constexpr std::array<float, 3> SIZES{16, 22, 28};
    constexpr std::array<float, 3> C{0.1f, 0.38f, 0.66f};
    for (std::size_t k = 0; k < 3; ++k) {
        // Offsets of 0.6 in a cycle of 1.8 s keep the letters a third apart. Their opacity is 0 at
        // both ends of the cycle, which hides the jump back to the start.
        const auto u = static_cast<float>(std::fmod(now + 0.6 * static_cast<double>(k), 1.8) / 1.8);
        const float x = rect.min_x - 0.3f * size + 0.46f * size * (0.1f * u + C[k]);
        const float y = rect.min_y - 0.34f * size + 0.7f * size * (0.8f - 0.8f * u);
        widgets::paint_wrapped(ui, fonts::sf(590, size / 134 * SIZES[k]), x, y, letters.times(std::sin(PI * u)), Z[k],
                               1e6f);
    }
}

// A drop of sweat running down the face's top right for 1.6 s after `sweat_at`.
void paint_sweat(const ui::Ui& ui, const Face& f, const ui::Rect& rect, double now, float size) {
    const double e = (now - f.sweat_at) / 1.6;
    if (e < 0 || e >= 1) return;
    // Fades in over the first 15% of the run and out over the last 20%, so e = 0.9 gives 0.5.
    const auto a = static_cast<float>(e < 0.15 ? e / 0.15 : e > 0.8 ? (1 - e) / 0.2 : 1.0);
    const auto g = static_cast<float>(0.6 + 0.4 * std::min(5 * e, 1.0));
    const ImVec2 tip{rect.max_x - 0.045f * size, rect.min_y + 0.06f * size + 0.099f * size * static_cast<float>(e)};
    const float r = 0.065f * size * g;
    const ImVec2 c{tip.x, tip.y + 0.18f * size * g - r};
    std::vector<ImVec2> drop{tip};
    // With y running down, the arc goes from the right side under the drop to the left, leaving
    // the top open for two straight sides to the tip. It starts close to where a line from the tip
    // touches the circle, about -34 degrees, which keeps the outline convex as AddConvexPolyFilled
    // needs.
    for (int deg = -30; deg <= 210; deg += 10) {
        const float t = static_cast<float>(deg) * PI / 180;
        drop.emplace_back(c.x + r * std::cos(t), c.y + r * std::sin(t));
    }
    drop.push_back(tip);
    auto* dl = ui::detail::draw_list(ui);
    dl->AddConvexPolyFilled(drop.data(), static_cast<int>(drop.size()),
                            ui::detail::im_color(ui::Color{124, 200, 255, 255}.times(a)));
    dl->AddCircleFilled(ImVec2(c.x - 0.35f * r, c.y + 0.05f * r), 0.22f * r,
                        ui::detail::im_color(ui::Color{255, 255, 255, 255}.times(0.6f * a)));
}

}  // namespace

void Face::paint_with(const ui::Ui& ui, ui::Color ink, std::optional<ui::Color> body, float cx, float cy, float size,
                      double now) const {
    const double p = progress(now);
    const bool in_intro = p < 2.4;
    const ui::Rect rect = bounce(*this, in_intro, p, now, cx, cy, size);
    const Placement at{rect, tilt};
    // Pictures are requested by the resting size, so a hop or squash does not change the request
    // from frame to frame.
    auto picture = [&](std::size_t index) { return icons::intro::texture(ui, index, size * 1.6f); };

    if (body) {
        if (const auto t = picture(0)) {
            quad(ui, *t, at, {Point{0, 0}, Point{BOX_W, 0}, Point{BOX_W, BOX_H}, Point{0, BOX_H}}, *body);
        }
    }
    const Features features{picture(1), picture(2), MOUTH_WIDTH / BOX_W * rect.width()};
    if (in_intro) {
        paint_intro(ui, *this, at, features, p, ink);
        return;
    }
    paint_eyes(ui, *this, at, features, now, size, ink);
    pen(ui, mapped(mouth, at), ink, 1, features.mouth_width);
    // Letters and sweat are placed from the rectangle, so they follow the hop and the shake but
    // not the tilt.
    if (act == Act::Asleep) paint_sleep(ui, *this, rect, now, size);
    paint_sweat(ui, *this, rect, now, size);
}

}  // namespace kavro_editor::account::face

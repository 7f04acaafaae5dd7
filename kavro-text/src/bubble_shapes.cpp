// The outlines of the bubble kinds: rounded boxes, paper and tape, stars, shouts, clouds, hearts and tickets.
#include "kavro_text/bubbles.h"

#include "bubble_pieces.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::bubbles {

namespace {

// Adds the outline of a named bubble kind to the canvas's current path, sized from the text's body
// box and its font size in pixels. The shape function works out the centre and the half axes of an
// ellipse around the body, then hands over to one builder or combines several, each adding closed
// subpaths. Nothing here begins, fills or strokes a path, so the caller does that around the call.
// Many outlines reach well past the body, so its box is no bound for what gets painted.
void circle(canvas::Canvas& c, double cx, double cy, double radius) {
    const double r = std::max(radius, 0.1);
    c.move_to(cx + r, cy);
    c.ellipse(cx, cy, r, r, 0, 0, 2 * PI, false);
    c.close_path();
}

void tail(canvas::Canvas& c, const Rect& b, double fs, bool right) {
    // For a body 200 wide and a font size of 40 the tail is min(32, 24) = 24 wide and drops 24
    // below the body. The left one is centred at 44 with its tip at 20; the right one mirrors this
    // at 156 and 180.
    const double t = std::min(0.16 * b.w, 0.6 * fs);
    const double base = b.x + (right ? 0.78 : 0.22) * b.w;
    const double tip = b.x + (right ? 0.9 : 0.1) * b.w;
    poly(c, {{base - t / 2, b.y + b.h - 1}, {tip, b.y + b.h + 0.6 * fs}, {base + t / 2, b.y + b.h - 1}});
}

}  // namespace

// Only the first point is a move, so all corners belong to one subpath. An empty list adds no
// points but still closes the path.
void poly(canvas::Canvas& c, const Pts& points) {
    if (!points.empty()) {
        c.move_to(points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i) c.line_to(points[i].first, points[i].second);
    }
    c.close_path();
}

void round_rect(canvas::Canvas& c, const Rect& b, double radius) {
    // Limiting the radius to half of each side keeps the straight edges from running backwards;
    // the outer maximum turns a negative result into square corners.
    const double r = std::max(std::min({radius, b.w / 2, b.h / 2}), 0.0);
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    c.move_to(x + r, y);
    c.line_to(x + w - r, y);
    c.arc_to(x + w, y, x + w, y + r, r);
    c.line_to(x + w, y + h - r);
    c.arc_to(x + w, y + h, x + w - r, y + h, r);
    c.line_to(x + r, y + h);
    c.arc_to(x, y + h, x, y + h - r, r);
    c.line_to(x, y + r);
    c.arc_to(x, y, x + r, y, r);
    c.close_path();
}

// The outlines with more to them than a rounded box or a polygon, each over the body `b` of a text of `fs` pixels.
void tape(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const double d = 0.12 * fs;
    Pts p;
    for (int k = 0; k <= 6; ++k) p.emplace_back(x + w + (k % 2 == 1 ? d : 0), y + h * k / 6);
    // The left edge is walked upwards so that the polygon goes round without crossing itself. Odd
    // steps stick out on both sides, by 4.8 pixels at a font size of 40.
    for (int k = 6; k >= 0; --k) p.emplace_back(x - (k % 2 == 1 ? d : 0), y + h * k / 6);
    poly(c, p);
}

void paper(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    double n = std::floor(w / (0.35 * fs) + 0.5);
    // Written as a negation so that NaN, as from 0 / 0, also ends up at 6 teeth.
    if (!(n >= 7)) n = 6;
    // A huge box would otherwise cost one point per tooth without bound.
    n = std::min(n, 4096.0);
    const double d = 0.06 * fs;
    Pts p;
    // Both heights of the zigzag lie outside the body, 2.4 and 4.8 pixels at a font size of 40, so
    // the teeth do not cut into it.
    for (int k = 0; k <= static_cast<int>(n); ++k) p.emplace_back(x + w * k / n, k % 2 == 0 ? y - d : y - 2 * d);
    for (int k = 0; k <= static_cast<int>(n); ++k)
        p.emplace_back(x + w - w * k / n, k % 2 == 0 ? y + h + d : y + h + 2 * d);
    poly(c, p);
}

void star(canvas::Canvas& c, const Rect& b) {
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const double m = std::max(b.w, b.h), r0 = 1.05 * m;
    // A five-pointed star reaches further up than down from its centre, and the shift evens this
    // out. For a 200 × 100 body the radius is 210, and the star ends about 177 above and 172 below
    // the body's centre.
    const double sx = cx, sy = cy + 0.08 * m;
    Pts p;
    for (int k = 0; k < 10; ++k) {
        const double th = -PI / 2 + k * PI / 5, r = k % 2 == 0 ? r0 : 0.55 * r0;
        p.emplace_back(sx + r * std::cos(th), sy + 0.92 * r * std::sin(th));
    }
    poly(c, p);
}

// `a` and `bb`: the half axes of the ellipse around the body.
void shout(canvas::Canvas& c, double cx, double cy, double a, double bb) {
    Pts p;
    // Even steps are spikes and odd ones notches, so the count has to stay even for them to
    // alternate across the closing edge. The sine varies the spikes' sideways reach between 1.16
    // and 1.28 by index alone, which gives the same outline on each call.
    for (int k = 0; k < 22; ++k) {
        const double th = 2 * PI * k / 22;
        if (k % 2 == 1)
            p.emplace_back(cx + 0.98 * a * std::cos(th), cy + 0.98 * bb * std::sin(th));
        else
            p.emplace_back(cx + (1.22 + 0.06 * std::sin(2.7 * k)) * a * std::cos(th), cy + 1.26 * bb * std::sin(th));
    }
    poly(c, p);
}

void cloud(canvas::Canvas& c, double cx, double cy, double a, double bb) {
    // The puffs are centred slightly inside the ellipse and stick out 0.55 r past its ends. The
    // oval afterwards covers the middle that the ring leaves open.
    const double r = 0.5 * std::min(a, bb);
    for (int k = 0; k < 9; ++k) {
        const double th = 0.3 + 2 * PI * k / 9;
        circle(c, cx + (a - 0.45 * r) * std::cos(th), cy + (bb - 0.45 * r) * std::sin(th), r);
    }
    oval(c, cx, cy, 0.9 * a, 0.9 * bb);
}

void thought(canvas::Canvas& c, double cx, double cy, double a, double bb, double fs) {
    const double r = 0.42 * std::min(a, bb);
    for (int k = 0; k < 11; ++k) {
        const double th = 2 * PI * k / 11;
        circle(c, cx + (a - 0.35 * r) * std::cos(th), cy + (bb - 0.35 * r) * std::sin(th), r);
    }
    oval(c, cx, cy, 0.92 * a, 0.92 * bb);
    // Two shrinking circles trail off to the lower left, with radii of 8.8 and 5.2 at a font size
    // of 40.
    circle(c, cx - 0.55 * a, cy + bb + 0.25 * fs, 0.22 * fs);
    circle(c, cx - 0.75 * a, cy + bb + 0.7 * fs, 0.13 * fs);
}

void heart(canvas::Canvas& c, const Rect& b) {
    const double cx = b.x + b.w / 2;
    const double W = 1.9 * b.w, H = 2.3 * b.h, t = b.y - 0.75 * b.h;
    c.move_to(cx, t + H);
    // The two curves mirror each other about cx, so a change to one needs the same change in the
    // other. They meet at the notch, 0.152 h above the body, and the tip lies 0.55 h below it.
    c.bezier_to(cx - 0.62 * W, t + 0.62 * H, cx - 0.5 * W, t - 0.05 * H, cx, t + 0.26 * H);
    c.bezier_to(cx + 0.5 * W, t - 0.05 * H, cx + 0.62 * W, t + 0.62 * H, cx, t + H);
    c.close_path();
}

void ticket(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h, cy = y + h / 2;
    // The limit of 0.3 h leaves at least a fifth of the side straight above and below each notch.
    const double r = std::min(0.28 * fs, 0.3 * h);
    c.move_to(x, y);
    c.line_to(x + w, y);
    c.line_to(x + w, cy - r);
    // The last argument makes the arc run anticlockwise, through the inside of the body; the other
    // direction would give a bump instead of a notch.
    c.ellipse(x + w, cy, r, r, 0, -PI / 2, PI / 2, true);
    c.line_to(x + w, y + h);
    c.line_to(x, y + h);
    c.line_to(x, cy + r);
    c.ellipse(x, cy, r, r, 0, PI / 2, -PI / 2, true);
    c.close_path();
}

// Kinds are matched by exact name, and an unknown one leaves the path as it was.
void shape(canvas::Canvas& c, std::string_view kind, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const double cx = x + w / 2, cy = y + h / 2;
    // With the factor √2 the ellipse passes exactly through the body's corners, since 1/2 + 1/2 =
    // 1. A 200 × 100 body gives half axes of about 141 and 71.
    const double a = std::sqrt(2.0) * w / 2, bb = std::sqrt(2.0) * h / 2;
    if (kind == "box" || kind == "speech" || kind == "speech-right" || kind == "dark") {
        round_rect(c, b, kind == "box" ? 0.04 * fs : 0.55 * fs);
        tail(c, b, fs, kind == "dark" || kind == "speech-right");
    } else if (kind == "pill") {
        round_rect(c, b, 0.5 * h);
    } else if (kind == "sign") {
        round_rect(c, b, 0.12 * fs);
    } else if (kind == "double") {
        round_rect(c, b, 0.05 * fs);
    } else if (kind == "ribbon") {
        round_rect(c, b, 0);
    } else if (kind == "tag") {
        poly(c, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x - 0.6 * h, cy}});
        // At most 0.14 h in radius and centred 0.15 h left of the body, the circle stays within
        // the pointed end and off the text's box.
        circle(c, x - 0.15 * h, cy, std::min(0.13 * fs, 0.14 * h));
    } else if (kind == "oval") {
        oval(c, cx, cy, a, bb);
        poly(c, {{cx - 0.45 * a, cy + 0.8 * bb}, {cx - 0.7 * a, cy + bb + 0.5 * fs}, {cx - 0.15 * a, cy + 0.9 * bb}});
    } else if (kind == "note") {
        // The fold size comes from the helper shared with the painter, so the missing corner and a
        // fold drawn there agree. A 200 × 60 body at font size 40 gives min(28, 50, 24) = 24.
        const double v = note_fold(b, fs);
        poly(c, {{x, y}, {x + w, y}, {x + w, y + h - v}, {x + w - v, y + h}, {x, y + h}});
    } else if (kind == "tape") {
        tape(c, b, fs);
    } else if (kind == "paper") {
        paper(c, b, fs);
    } else if (kind == "star") {
        star(c, b);
    } else if (kind == "shout") {
        shout(c, cx, cy, a, bb);
    } else if (kind == "cloud") {
        cloud(c, cx, cy, a, bb);
    } else if (kind == "thought") {
        thought(c, cx, cy, a, bb, fs);
    } else if (kind == "heart") {
        heart(c, b);
    } else if (kind == "arrow") {
        // The body is the shaft; the head starts at its right edge, so the text does not run into
        // the point.
        poly(c, {{x, y},
                 {x + w, y},
                 {x + w, y - 0.25 * h},
                 {x + w + 0.75 * h, y + 0.5 * h},
                 {x + w, y + 1.25 * h},
                 {x + w, y + h},
                 {x, y + h}});
    } else if (kind == "ticket") {
        ticket(c, b, fs);
    }
}

}  // namespace kavro_text::bubbles

// The entrances that move, turn, scale or blur the whole caption.
#include "captions/anims/entrance_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::entrance {

using namespace easing;
using std::numbers::pi;

AnimFrame fade(const AnimArgs&, double t) {
    Fx f;
    f.opacity = in_out_cubic(t);
    return whole(f);
}

// Opacity and offset share one curve, so the two stay in step: at t = 0.5 the caption is half
// opaque with y = -0.4.
AnimFrame float_down(const AnimArgs&, double t) {
    const double a = in_out_sine(t);
    Fx f;
    f.opacity = a;
    f.y = -0.8 * (1 - a);
    return whole(f);
}

AnimFrame fold(const AnimArgs&, double t) {
    Fx f;
    f.opacity = clamp01(3 * t);
    // out_back overshoots 1, so the angle runs from -100 through 0 to about +6 near t = 0.62
    // before it settles at 0. Opacity is already full at t = 1/3, which leaves that swing visible.
    f.rotate_x = -100 * (1 - out_back(t, 1.3));
    f.origin_y = 0;
    return whole(f);
}

AnimFrame grow(const AnimArgs& a, double t) {
    // The floor keeps rounding near t = 0, where 1 - 2.4 + 1.4 has to cancel, from giving a
    // negative scale that would mirror the text. The overshoot to about 1.07 is kept on purpose of
    // the curve.
    const double b = std::max(out_back(t, 1.4), 0.0);
    Fx f;
    f.opacity = clamp01(6 * t);
    f.scale_y = b;
    // Without a non-zero "both" the width is set to a plain 1, so just the height grows, from the
    // edge that originY picks.
    f.scale_x = param_or(a.params, "both", 0) != 0 ? b : 1;
    f.origin_y = param_or(a.params, "originY", 1);
    return whole(f);
}

AnimFrame jolt(const AnimArgs&, double t) {
    // Flooring 30 * t holds each random offset for 1/30 of the entrance, which gives jumps instead
    // of a smooth drift. x and y add different constants to k so that they draw unrelated noise.
    // The factor 1 - e shrinks shake and blur to nothing at t = 1.
    const double e = out_cubic(t), k = std::floor(30 * t) * 127.1;
    Fx f;
    f.opacity = clamp01(5 * t);
    f.x = 0.12 * (1 - e) * (2 * noise(k + 685.74) - 1);
    f.y = 0.12 * (1 - e) * (2 * noise(k + 1714.35) - 1);
    uniform(f, 1.6 - 0.6 * e);
    f.blur = 0.12 * (1 - e);
    return whole(f);
}

AnimFrame roll(const AnimArgs& a, double t) {
    const double dx = param_or(a.params, "dx", 1), dist = param_or(a.params, "dist", 4);
    // Travel and rotation share e, so they stay in proportion like a rolling wheel. With the
    // defaults the caption starts at x = -4 turned by -360; at t = 0.5 e is 0.125, giving x = -0.5
    // and -45 degrees.
    const double e = std::pow(1 - t, 3);
    Fx f;
    f.opacity = clamp01(4 * t);
    f.x = -dx * dist * e;
    f.rotate = -360 * dx * e;
    return whole(f);
}

AnimFrame turn(const AnimArgs& a, double t) {
    const double v = 180 * std::pow(1 - t, 3);
    Fx f;
    // The caption stays hidden while its back would show. When it appears, just after t = 0.5,
    // 22.5 of the 180 degrees are left to turn.
    f.opacity = t > 0.5 ? 1 : 0;
    if (param_or(a.params, "axis", 0) == 1)
        f.rotate_x = v;
    else
        f.rotate_y = v;
    return whole(f);
}

AnimFrame boing(const AnimArgs&, double t) {
    Fx f;
    f.opacity = clamp01(6 * t);
    f.scale_x = out_elastic(t);
    // The height runs the same curve 15% faster than the width, so the two axes wobble out of
    // phase.
    f.scale_y = out_elastic(clamp01(1.15 * t));
    return whole(f);
}

AnimFrame throw_in(const AnimArgs& a, double t) {
    const double from = param_or(a.params, "from", 3), dx = param_or(a.params, "dx", -1);
    const double dy = param_or(a.params, "dy", -1), e = out_cubic(t);
    Fx f;
    f.opacity = clamp01(4 * t);
    f.x = 4 * dx * (1 - e);
    f.y = 3 * dy * (1 - e);
    // A linear blend from the starting scale to 1: with from = 3, at t = 0.5 e is 0.875 and the
    // scale is 1.25.
    uniform(f, from + e * (1 - from));
    f.rotate = 160 * dx * (1 - e);
    return whole(f);
}

AnimFrame trail(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 3), dx = param_or(a.params, "dx", 1);
    const double e = std::pow(1 - t, 3);
    Fx f;
    f.opacity = clamp01(4 * t);
    f.x = -dx * dist * e;
    // Close to rest, from about t = 0.785, the shadow is left unset, so no near-coincident copies
    // thicken the settled text.
    if (e > 0.01) {
        std::string s;
        // Four copies lie behind the direction of travel, each further out and fainter, with text
        // shares of 55, 40, 25 and 10 percent. Their offsets shrink with e, so the tail closes up
        // as the caption slows.
        for (int k = 1; k <= 4; ++k) {
            if (k > 1) s += ", ";
            s += js(-0.35 * k * dx * e) + "em 0 0 color-mix(in srgb, var(--cap-text) " + js(70 - 15 * k) +
                 "%, transparent)";
        }
        f.shadow = std::move(s);
    }
    return whole(f);
}

AnimFrame corner(const AnimArgs& a, double t) {
    const double dx = param_or(a.params, "dx", -1), dy = param_or(a.params, "dy", 1);
    // out_bounce reaches 1 and falls back several times, so b hits 0 and rebounds. x and y both
    // scale with b, which keeps the path on one straight line.
    const double b = 2.5 * (1 - out_bounce(t));
    Fx f;
    f.opacity = clamp01(5 * t);
    f.x = -1.6 * dx * b;
    f.y = -dy * b;
    uniform(f, 0.4 + 0.6 * out_cubic(t));
    return whole(f);
}

AnimFrame fly_in(const AnimArgs&, double t) {
    const double e = out_cubic(t);
    Fx f;
    f.opacity = clamp01(3 * t);
    f.y = 3 * (1 - e);
    uniform(f, 0.25 + 0.75 * e);
    f.rotate_x = 70 * (1 - e);
    return whole(f);
}

AnimFrame judder(const AnimArgs& a, double t) {
    const double steps = param_or(a.params, "steps", 5), dist = param_or(a.params, "dist", 1.5);
    // n counts the finished steps. With 5 steps the caption is hidden until t = 0.2, then y goes
    // 1.2, 0.9, 0.6, 0.3 and 0 at t = 1, with one sideways nudge held for each step and none at
    // the end.
    const double n = std::floor(t * steps);
    Fx f;
    f.opacity = t >= 1 || n > 0 ? 1 : 0;
    f.x = t < 1 ? 0.08 * (2 * noise(127.1 * n + 1371.48) - 1) : 0;
    f.y = dist * (1 - n / steps);
    return whole(f);
}

AnimFrame spring(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 2), dx = param_or(a.params, "dx", 0);
    const double dy = param_or(a.params, "dy", -1), g = dist * (1 - out_elastic(t));
    Fx f;
    f.opacity = clamp01(6 * t);
    f.x = -dx * g;
    f.y = -dy * g;
    return whole(f);
}

AnimFrame wobble(const AnimArgs&, double t) {
    Fx f;
    f.opacity = clamp01(4 * t);
    uniform(f, 0.6 + 0.4 * out_back(t, 1.70158));
    // Two and a half swings under a falling envelope: about 16 degrees at t = 0.1, and 0 at both
    // ends.
    f.rotate = 18 * std::sin(5 * pi * t) * (1 - t);
    return whole(f);
}

AnimFrame elastic(const AnimArgs& a, double t) {
    const double e = out_elastic(t);
    Fx f;
    f.opacity = clamp01(6 * t);
    if (param_or(a.params, "axis", 0) == 1)
        f.scale_y = e;
    else
        f.scale_x = e;
    return whole(f);
}

AnimFrame flicker(const AnimArgs& a, double t) {
    Fx f;
    // The last 15% is held fully opaque so that the entrance can't end on a dark step.
    if (t >= 0.85) {
        f.opacity = 1;
        return whole(f);
    }
    const double n = 2 * noise(127.1 * std::floor(t * param_or(a.params, "rate", 16)) + 966.27) - 1;
    // The threshold falls as t grows, so lit steps become more frequent: n must exceed 0.1 at the
    // start but just -0.7 at t = 0.8. Lit steps also get brighter, from 0.4 upwards.
    f.opacity = n > 0.1 - t ? 0.4 + 0.6 * t : 0;
    return whole(f);
}

AnimFrame squeeze(const AnimArgs&, double t) {
    const double b = out_back(t, 1.6);
    Fx f;
    f.opacity = clamp01(4 * t);
    // The axes move against each other: 2.2 by 0.3 at the start, 1 by 1 at rest. While b
    // overshoots to about 1.09 the caption is briefly narrower and taller than normal.
    f.scale_x = 2.2 - 1.2 * b;
    f.scale_y = 0.3 + 0.7 * b;
    return whole(f);
}

AnimFrame flipping(const AnimArgs&, double t) {
    Fx f;
    f.opacity = clamp01(3 * t);
    f.rotate_x = -720 * std::pow(1 - t, 3);
    return whole(f);
}

AnimFrame slingshot(const AnimArgs& a, double t) {
    const double dx = param_or(a.params, "dx", 1), dist = param_or(a.params, "dist", 3);
    Fx f;
    f.opacity = clamp01(4 * t);
    // in_out_back dips below 0 and later exceeds 1. With the defaults x is about -3.3 at t = 0.25,
    // further out than the start at -3, and about +0.3 at t = 0.75.
    f.x = -dx * dist * (1 - in_out_back(t));
    f.scale_x = 1 + 0.25 * std::sin(pi * t) * (1 - t);
    f.scale_y = 1;
    return whole(f);
}

}  // namespace kavro_text::captions::anims::entrance

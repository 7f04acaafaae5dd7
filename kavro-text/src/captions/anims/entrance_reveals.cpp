// The entrances that reveal the whole caption through a growing clip or mask.
#include "captions/anims/entrance_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kavro_text::captions::anims::entrance {

using namespace easing;
using std::numbers::pi;

// Cuts equal strips from two opposite sides, left and right for axis 1, else top and bottom. At t
// = 0.5 the ease is 0.875, leaving 6.25% cut from each. The negative insets keep ink that
// overhangs the other sides visible.
AnimFrame open(const AnimArgs& a, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    const std::string v = js((1 - e) * 50);
    Fx f;
    f.clip = param_or(a.params, "axis", 0) == 1 ? "inset(-0.5em " + v + "% -0.5em " + v + "%)"
                                                : "inset(" + v + "% -0.5em " + v + "% -0.5em)";
    return whole(f);
}

AnimFrame wipe(const AnimArgs& a, double t) {
    const double e = in_out_cubic(t);
    if (e >= 1) return none();
    const double soft = param_or(a.params, "soft", 0), dx = param_or(a.params, "dx", 1);
    const double dy = param_or(a.params, "dy", 0), b = param_or(a.params, "blur", 0);
    Fx f;
    if (soft > 0) {
        // The soft edge starts wholly before the caption and ends wholly past it. With soft 0.5 at
        // e = 0.5 it spans 25% to 75%; at e = 1 its opaque end has reached 100%.
        const double hi = 100 * e * (1 + soft), lo = hi - 100 * soft;
        f.mask = "linear-gradient(" + std::string(direction(dx, dy)) + ", #000 " + js(lo) + "%, transparent " + js(hi) +
                 "%)";
        f.blur = (1 - e) * b;
        return whole(f);
    }
    const std::string v = js(100 - 100 * e);
    // The side towards which the wipe travels is cut, so dx > 0 uncovers from the left. A non-zero
    // dx takes precedence over dy.
    if (dx > 0)
        f.clip = "inset(-0.5em " + v + "% -0.5em -0.5em)";
    else if (dx < 0)
        f.clip = "inset(-0.5em -0.5em -0.5em " + v + "%)";
    else if (dy > 0)
        f.clip = "inset(-0.5em -0.5em " + v + "% -0.5em)";
    else
        f.clip = "inset(" + v + "% -0.5em -0.5em -0.5em)";
    return whole(f);
}

AnimFrame clock(const AnimArgs&, double t) {
    const double e = in_out_cubic(t);
    if (e >= 1) return none();
    const double th = 2 * pi * e;
    // A pie slice that opens clockwise from the top. Each corner of the outer square joins once
    // the angle has passed it, and the last point follows the angle itself: at a quarter turn it
    // is 200% 50%, after the corner 150% -50%.
    std::string points = "50% 50%, 50% -50%";
    if (th > pi / 4) points += ", 150% -50%";
    if (th > 3 * pi / 4) points += ", 150% 150%";
    if (th > 5 * pi / 4) points += ", -50% 150%";
    if (th > 7 * pi / 4) points += ", -50% -50%";
    points += ", " + js(150 * std::sin(th) + 50) + "% " + js(-150 * std::cos(th) + 50) + "%";
    Fx f;
    f.clip = "polygon(" + points + ")";
    return whole(f);
}

AnimFrame glitch(const AnimArgs& a, double t) {
    const double g0 = std::pow(1 - t, 3) * param_or(a.params, "strength", 1);
    Fx f;
    // Written as a negation so that a NaN strength also ends in the plain frame.
    if (!(g0 > 0.001)) {
        f.opacity = 1;
        return whole(f);
    }
    // Flooring 24 * t holds the jitter for a step, then lets it jump. The different constants
    // added to k give shift, skew and clip separate noise values.
    const double k = std::floor(24 * t) * 127.1, g = 0.08 * g0;
    f.opacity = clamp01(4 * t);
    f.x = 0.25 * g0 * (2 * noise(k + 405.21) - 1);
    f.skew_x = 12 * g0 * (2 * noise(k + 2836.47) - 1);
    f.shadow = js(g) + "em 0 0 rgba(255,0,80,0.85), " + js(-g) + "em 0 0 rgba(0,230,255,0.85)";
    // The slicing stops early: at strength 1 the cube drops below 0.3 at about t = 0.33.
    if (g0 > 0.3) {
        const double s = noise(k + 2400.09);
        f.clip = "inset(" + js(50 * s) + "% -0.5em " + js(30 * (1 - s)) + "% -0.5em)";
    }
    return whole(f);
}

AnimFrame showing(const AnimArgs& a, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    const double dx = param_or(a.params, "dx", 0), dy = param_or(a.params, "dy", 0);
    Fx f;
    // The edge is 15% wide and runs on to 130%, so the whole caption is opaque from about e =
    // 0.885, while the move below still finishes.
    f.mask = "linear-gradient(" + std::string(direction(dx, dy)) + ", #000 " + js(130 * e - 15) + "%, transparent " +
             js(130 * e) + "%)";
    f.x = -0.6 * dx * (1 - e);
    f.y = -0.6 * dy * (1 - e);
    return whole(f);
}

AnimFrame sunrise(const AnimArgs&, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    Fx f;
    // The fading band is 20% high and begins at the bottom edge, so a little of the caption shows
    // from the start.
    f.mask = "linear-gradient(to top, #000 " + js(120 * e) + "%, transparent " + js(120 * e + 20) + "%)";
    f.y = 0.8 * (1 - e);
    f.brightness = 1.8 - 0.8 * e;
    f.sepia = 0.6 * (1 - e);
    return whole(f);
}

AnimFrame wipe_lr(const AnimArgs& a, double t) {
    const double e = in_out_cubic(t);
    if (e >= 1) return none();
    Fx f;
    // Nothing is open yet, so opacity hides the caption instead of a clip or mask of zero width.
    if (e <= 0) {
        f.opacity = 0;
        return whole(f);
    }
    const double v = 50 * e;
    // At e = 0.5, mode 1 shows the middle half, growing outwards. Otherwise the outer quarters
    // show and the gap between them closes.
    if (param_or(a.params, "mode", 0) == 1)
        f.clip = "inset(-0.5em " + js(50 - v) + "% -0.5em " + js(50 - v) + "%)";
    else
        f.mask = "linear-gradient(to right, #000 " + js(v) + "%, transparent " + js(v) + "%, transparent " +
                 js(100 - v) + "%, #000 " + js(100 - v) + "%)";
    return whole(f);
}

}  // namespace kavro_text::captions::anims::entrance

// The staggered entrances: words or letters one after another.
#include "captions/anims/entrance_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::entrance {

using namespace easing;
using std::numbers::pi;

namespace {

// A unit is hidden up to p = 0, carries its colour and cursor while p is below 1, and is plain
// afterwards. The number r picks the hue: 0.37 gives 133 degrees.
Fx typed(double p, double r, bool pop, bool chroma, bool cursor) {
    Fx f;
    if (p <= 0) {
        f.opacity = 0;
        return f;
    }
    f.opacity = 1;
    if (pop) uniform(f, out_back(std::min(p, 1.0), 2.5));
    if (p < 1) {
        if (chroma) f.color = "hsl(" + js(std::floor(360 * r + 0.5)) + " 95% 62%)";
        if (cursor) f.shadow = "0.08em 0 0 currentColor";
    }
    return f;
}

}  // namespace

AnimFrame pop(const AnimArgs& a, double t) {
    const double k = param_or(a.params, "overshoot", 2.2);
    // The helper turns the overall t into a local progress p for each unit, so the curve describes
    // a single unit. The floor at zero keeps a negative scale from mirroring it.
    return units(a.params, t, [k](double p) {
        Fx f;
        f.opacity = clamp01(5 * p);
        uniform(f, std::max(out_back(p, k), 0.0));
        return f;
    });
}

AnimFrame blur(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 0), b = param_or(a.params, "blur", 0.35);
    const double dx = param_or(a.params, "dx", 0), dy = param_or(a.params, "dy", 0);
    return units(a.params, t, [=](double p) {
        const double e = std::pow(1 - p, 3);
        Fx f;
        f.opacity = in_out_cubic(p);
        // The start lies opposite to the direction of travel. With dx 1 and dist 2, the offset is
        // -0.25 at p = 0.5.
        f.x = -dx * dist * e;
        f.y = -dy * dist * e;
        f.blur = b * e;
        return f;
    });
}

AnimFrame flip(const AnimArgs& a, double t) {
    // Kept optional because settle picks its curve by it: a missing or zero overshoot eases out
    // cubically, another value swings past the final angle and back.
    const auto k = param(a.params, "overshoot");
    const double angle = param_or(a.params, "angle", 90), axis = param_or(a.params, "axis", 0);
    const double ox = param_or(a.params, "originX", 0.5), oy = param_or(a.params, "originY", 0.5);
    return units(a.params, t, [=](double p) {
        const double v = angle * (1 - settle(k, p));
        Fx f;
        f.opacity = clamp01(3 * p);
        f.rotate_y = axis == 1 ? v : 0;
        f.rotate_x = axis == 1 ? 0 : v;
        f.origin_x = ox;
        f.origin_y = oy;
        return f;
    });
}

AnimFrame spin(const AnimArgs& a, double t) {
    const double from = param_or(a.params, "from", 0), turns = param_or(a.params, "turns", 1);
    return units(a.params, t, [=](double p) {
        const double e = out_cubic(p);
        Fx f;
        f.opacity = clamp01(4 * p);
        uniform(f, from + (1 - from) * e);
        // The remaining turn shrinks to zero, so the unit ends upright even for a fractional
        // number of turns. One turn has 45 degrees left at p = 0.5.
        f.rotate = -360 * turns * (1 - e);
        return f;
    });
}

AnimFrame wave(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 1.1);
    // Only these two settings reach the helper; other parameters of the caller, such as an order,
    // are not passed on.
    const auto own =
        params_of({{"unit", param_or(a.params, "unit", 2)}, {"stagger", param_or(a.params, "stagger", 0.7)}});
    return units(own, t, [dist](double p) {
        Fx f;
        f.opacity = clamp01(3 * p);
        f.y = dist * (1 - out_back(p, 2.4));
        return f;
    });
}

AnimFrame zoom(const AnimArgs& a, double t) {
    const double from = param_or(a.params, "from", 0.3), fade = param_or(a.params, "fade", 2.5);
    const double b = param_or(a.params, "blur", 0);
    return units(a.params, t, [=](double p) {
        Fx f;
        // The fade is a rate: at 2.5 a unit is fully opaque from p = 0.4.
        f.opacity = clamp01(fade * p);
        uniform(f, from + (1 - from) * out_cubic(p));
        f.blur = b * (1 - p);
        return f;
    });
}

AnimFrame slide(const AnimArgs& a, double t) {
    const auto k = param(a.params, "overshoot");
    const double dist = param_or(a.params, "dist", 2), dx = param_or(a.params, "dx", 0);
    const double dy = param_or(a.params, "dy", 0), fade = param_or(a.params, "fade", 3);
    const double b = param_or(a.params, "blur", 0);
    return units(a.params, t, [=](double p) {
        const double e = settle(k, p);
        Fx f;
        f.opacity = clamp01(fade * p);
        // With an overshoot e exceeds 1 for a while, so the offset changes sign and the unit
        // passes its place before returning.
        f.x = -dx * dist * (1 - e);
        f.y = -dy * dist * (1 - e);
        f.blur = b * (1 - p);
        return f;
    });
}

AnimFrame type(const AnimArgs& a, double t) {
    auto own = a.params;
    // Works on a copy, so the default stagger is filled in while the caller's other parameters
    // pass through unchanged.
    own.insert_or_assign("stagger", param_or(a.params, "stagger", 0.98));
    const bool pop = param_or(a.params, "pop", 0) != 0, chroma = param_or(a.params, "chroma", 0) != 0;
    const bool cursor = param_or(a.params, "cursor", 0) != 0;
    const auto unit = param(own, "unit");
    if (unit && (*unit == 1 || *unit == 2)) {
        // Each unit's colour comes from its own random number, so the framework's curve cannot see it.
        auto frame = units(own, t, [](double p) {
            Fx f;
            f.opacity = p;  // the local progress, carried to the per-unit step below
            return f;
        });
        // The helper's function is moved into the new closure, which then replaces it. Reading the
        // opacity without a test relies on the curve above having set it.
        frame.per_unit = [inner = std::move(frame.per_unit), pop, chroma, cursor](const UnitInfo& u) {
            return typed(*inner(u).opacity, u.random, pop, chroma, cursor);
        };
        return frame;
    }
    // For other units, or none, the caption is typed as one piece. It has no random number of its
    // own, so a fixed one gives a constant hue.
    return whole(typed(clamp01(t), 0.37, pop, chroma, cursor));
}

AnimFrame bounce(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 2.2), dx = param_or(a.params, "dx", 0);
    const double dy = param_or(a.params, "dy", 1);
    return units(a.params, t, [=](double p) {
        const double c = out_bounce(p);
        Fx f;
        f.opacity = clamp01(5 * p);
        f.x = -dx * dist * (1 - c);
        f.y = -dy * dist * (1 - c);
        return f;
    });
}

AnimFrame dissolve(const AnimArgs& a, double t) {
    const double dy = param_or(a.params, "dy", 0);
    // Unit, order and stagger are fixed here; of the caller's parameters only dy has an effect.
    return units(params_of({{"unit", 2}, {"order", 1}, {"stagger", 0.7}}), t, [dy](double p) {
        Fx f;
        f.opacity = in_out_cubic(p);
        f.y = dy * std::pow(1 - p, 3);
        f.blur = 0.25 * (1 - p);
        return f;
    });
}

AnimFrame verbatim(const AnimArgs& a, double t) {
    const double flip = param_or(a.params, "flip", 0);
    return units(params_of({{"unit", 2}, {"stagger", 0.75}}), t, [flip](double p) {
        Fx f;
        f.opacity = clamp01(3 * p);
        if (flip == 0) {
            const double b = out_back(p, 1.8);
            // The scale is clamped so it never exceeds full size, while the rotation below uses
            // the raw curve and so turns slightly past upright before settling.
            uniform(f, clamp01(b));
            f.rotate = -180 * (1 - b);
        } else {
            f.rotate_y = 90 * std::pow(1 - p, 3);
        }
        return f;
    });
}

}  // namespace kavro_text::captions::anims::entrance

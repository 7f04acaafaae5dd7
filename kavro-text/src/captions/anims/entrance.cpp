#include "kavro_text/captions/anims/entrance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::entrance {
namespace {

using namespace easing;
using std::numbers::pi;

// Replacement glyphs of letters that have not settled yet.
constexpr std::string_view GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&*@$";

AnimFrame whole(Fx fx) { return AnimFrame{std::move(fx), {}, std::nullopt}; }
AnimFrame none() { return {}; }
AnimFrame letters(PerUnit f) { return AnimFrame{std::nullopt, std::move(f), UnitKind::Letter}; }

void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }

// The eased curve of an optional overshoot: ease-out-back when it is present and non-zero, else ease-out-cubic.
double settle(std::optional<double> overshoot, double p) {
    return overshoot && *overshoot != 0 ? out_back(p, *overshoot) : out_cubic(p);
}

// The CSS gradient direction of a travel direction.
std::string_view direction(double dx, double dy) {
    if (dx > 0) return "to right";
    if (dx < 0) return "to left";
    if (dy > 0) return "to bottom";
    return "to top";
}

// ---- staggered -------------------------------------------------------------------------------------------

AnimFrame pop(const AnimArgs& a, double t) {
    const double k = param_or(a.params, "overshoot", 2.2);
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
        f.x = -dx * dist * e;
        f.y = -dy * dist * e;
        f.blur = b * e;
        return f;
    });
}

AnimFrame flip(const AnimArgs& a, double t) {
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
        f.rotate = -360 * turns * (1 - e);
        return f;
    });
}

AnimFrame wave(const AnimArgs& a, double t) {
    const double dist = param_or(a.params, "dist", 1.1);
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
        f.x = -dx * dist * (1 - e);
        f.y = -dy * dist * (1 - e);
        f.blur = b * (1 - p);
        return f;
    });
}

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

AnimFrame type(const AnimArgs& a, double t) {
    auto own = a.params;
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
        frame.per_unit = [inner = std::move(frame.per_unit), pop, chroma, cursor](const UnitInfo& u) {
            return typed(*inner(u).opacity, u.random, pop, chroma, cursor);
        };
        return frame;
    }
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
            uniform(f, clamp01(b));
            f.rotate = -180 * (1 - b);
        } else {
            f.rotate_y = 90 * std::pow(1 - p, 3);
        }
        return f;
    });
}

// ---- whole caption -------------------------------------------------------------------------------------

AnimFrame fade(const AnimArgs&, double t) {
    Fx f;
    f.opacity = in_out_cubic(t);
    return whole(f);
}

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
    f.rotate_x = -100 * (1 - out_back(t, 1.3));
    f.origin_y = 0;
    return whole(f);
}

AnimFrame grow(const AnimArgs& a, double t) {
    const double b = std::max(out_back(t, 1.4), 0.0);
    Fx f;
    f.opacity = clamp01(6 * t);
    f.scale_y = b;
    f.scale_x = param_or(a.params, "both", 0) != 0 ? b : 1;
    f.origin_y = param_or(a.params, "originY", 1);
    return whole(f);
}

AnimFrame jolt(const AnimArgs&, double t) {
    const double e = out_cubic(t), k = std::floor(30 * t) * 127.1;
    Fx f;
    f.opacity = clamp01(5 * t);
    f.x = 0.12 * (1 - e) * (2 * noise(k + 685.74) - 1);
    f.y = 0.12 * (1 - e) * (2 * noise(k + 1714.35) - 1);
    uniform(f, 1.6 - 0.6 * e);
    f.blur = 0.12 * (1 - e);
    return whole(f);
}

AnimFrame open(const AnimArgs& a, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    const std::string v = js((1 - e) * 50);
    Fx f;
    f.clip = param_or(a.params, "axis", 0) == 1 ? "inset(-0.5em " + v + "% -0.5em " + v + "%)"
                                                : "inset(" + v + "% -0.5em " + v + "% -0.5em)";
    return whole(f);
}

AnimFrame roll(const AnimArgs& a, double t) {
    const double dx = param_or(a.params, "dx", 1), dist = param_or(a.params, "dist", 4);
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
    f.opacity = t > 0.5 ? 1 : 0;
    if (param_or(a.params, "axis", 0) == 1)
        f.rotate_x = v;
    else
        f.rotate_y = v;
    return whole(f);
}

AnimFrame wipe(const AnimArgs& a, double t) {
    const double e = in_out_cubic(t);
    if (e >= 1) return none();
    const double soft = param_or(a.params, "soft", 0), dx = param_or(a.params, "dx", 1);
    const double dy = param_or(a.params, "dy", 0), b = param_or(a.params, "blur", 0);
    Fx f;
    if (soft > 0) {
        const double hi = 100 * e * (1 + soft), lo = hi - 100 * soft;
        f.mask = "linear-gradient(" + std::string(direction(dx, dy)) + ", #000 " + js(lo) + "%, transparent " + js(hi) +
                 "%)";
        f.blur = (1 - e) * b;
        return whole(f);
    }
    const std::string v = js(100 - 100 * e);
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

AnimFrame boing(const AnimArgs&, double t) {
    Fx f;
    f.opacity = clamp01(6 * t);
    f.scale_x = out_elastic(t);
    f.scale_y = out_elastic(clamp01(1.15 * t));
    return whole(f);
}

AnimFrame clock(const AnimArgs&, double t) {
    const double e = in_out_cubic(t);
    if (e >= 1) return none();
    const double th = 2 * pi * e;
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

AnimFrame throw_in(const AnimArgs& a, double t) {
    const double from = param_or(a.params, "from", 3), dx = param_or(a.params, "dx", -1);
    const double dy = param_or(a.params, "dy", -1), e = out_cubic(t);
    Fx f;
    f.opacity = clamp01(4 * t);
    f.x = 4 * dx * (1 - e);
    f.y = 3 * dy * (1 - e);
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
    if (e > 0.01) {
        std::string s;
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

AnimFrame glitch(const AnimArgs& a, double t) {
    const double g0 = std::pow(1 - t, 3) * param_or(a.params, "strength", 1);
    Fx f;
    if (!(g0 > 0.001)) {
        f.opacity = 1;
        return whole(f);
    }
    const double k = std::floor(24 * t) * 127.1, g = 0.08 * g0;
    f.opacity = clamp01(4 * t);
    f.x = 0.25 * g0 * (2 * noise(k + 405.21) - 1);
    f.skew_x = 12 * g0 * (2 * noise(k + 2836.47) - 1);
    f.shadow = js(g) + "em 0 0 rgba(255,0,80,0.85), " + js(-g) + "em 0 0 rgba(0,230,255,0.85)";
    if (g0 > 0.3) {
        const double s = noise(k + 2400.09);
        f.clip = "inset(" + js(50 * s) + "% -0.5em " + js(30 * (1 - s)) + "% -0.5em)";
    }
    return whole(f);
}

AnimFrame judder(const AnimArgs& a, double t) {
    const double steps = param_or(a.params, "steps", 5), dist = param_or(a.params, "dist", 1.5);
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
    if (t >= 0.85) {
        f.opacity = 1;
        return whole(f);
    }
    const double n = 2 * noise(127.1 * std::floor(t * param_or(a.params, "rate", 16)) + 966.27) - 1;
    f.opacity = n > 0.1 - t ? 0.4 + 0.6 * t : 0;
    return whole(f);
}

AnimFrame showing(const AnimArgs& a, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    const double dx = param_or(a.params, "dx", 0), dy = param_or(a.params, "dy", 0);
    Fx f;
    f.mask = "linear-gradient(" + std::string(direction(dx, dy)) + ", #000 " + js(130 * e - 15) + "%, transparent " +
             js(130 * e) + "%)";
    f.x = -0.6 * dx * (1 - e);
    f.y = -0.6 * dy * (1 - e);
    return whole(f);
}

AnimFrame squeeze(const AnimArgs&, double t) {
    const double b = out_back(t, 1.6);
    Fx f;
    f.opacity = clamp01(4 * t);
    f.scale_x = 2.2 - 1.2 * b;
    f.scale_y = 0.3 + 0.7 * b;
    return whole(f);
}

AnimFrame sunrise(const AnimArgs&, double t) {
    const double e = out_cubic(t);
    if (e >= 1) return none();
    Fx f;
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
    if (e <= 0) {
        f.opacity = 0;
        return whole(f);
    }
    const double v = 50 * e;
    if (param_or(a.params, "mode", 0) == 1)
        f.clip = "inset(-0.5em " + js(50 - v) + "% -0.5em " + js(50 - v) + "%)";
    else
        f.mask = "linear-gradient(to right, #000 " + js(v) + "%, transparent " + js(v) + "%, transparent " +
                 js(100 - v) + "%, #000 " + js(100 - v) + "%)";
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
    f.x = -dx * dist * (1 - in_out_back(t));
    f.scale_x = 1 + 0.25 * std::sin(pi * t) * (1 - t);
    f.scale_y = 1;
    return whole(f);
}

// ---- letters -------------------------------------------------------------------------------------------

AnimFrame concentrate(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double th = 2 * pi * u.random, e = out_cubic(t), d = (1.5 + 3 * u.random) * (1 - e);
        Fx f;
        f.opacity = clamp01(2.5 * t);
        f.x = d * std::cos(th);
        f.y = d * std::sin(th);
        uniform(f, 1.8 - 0.8 * e);
        return f;
    });
}

AnimFrame random_bounce(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double p = clamp01(2 * (t - 0.5 * u.random));
        Fx f;
        f.opacity = p > 0 ? 1 : 0;
        f.y = -(1 + 2 * u.random) * (1 - out_bounce(p));
        return f;
    });
}

AnimFrame faulty(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double s = 0.25 + 0.7 * u.index / std::max(u.count - 1, 1.0);
        Fx f;
        if (t >= 1 || t >= s) {
            f.opacity = 1;
            return f;
        }
        const double k = std::floor(42 * noise(127.1 * std::floor(30 * t) + 4052.1 * u.random));
        const auto at = static_cast<std::size_t>(std::fmod(std::fmod(k, 42) + 42, 42));
        f.text = std::string(GLYPHS.substr(at, 1));
        f.color = "var(--cap-active)";
        f.opacity = t > 0.3 * s ? 0.85 : 0;
        return f;
    });
}

AnimFrame spiral(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double p = clamp01((t - 0.4 * u.index / std::max(u.count, 1.0)) / 0.6);
        const double h = out_cubic(p), l = 1 - h, th = 0.6 * u.index + 3 * pi * l;
        Fx f;
        f.opacity = clamp01(3 * p);
        f.x = 2.5 * l * std::cos(th);
        f.y = 2.5 * l * std::sin(th);
        uniform(f, h);
        f.rotate = 540 * l;
        return f;
    });
}

AnimFrame blow_in(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double p = clamp01(2 * (t - 0.5 * u.index / std::max(u.count, 1.0)));
        const double m = std::pow(1 - p, 3);
        Fx f;
        f.opacity = clamp01(3 * p);
        f.x = 3.5 * m;
        f.y = 2.5 * (u.random - 0.5) * m;
        f.rotate = 220 * (u.random - 0.5) * m;
        return f;
    });
}

AnimFrame flutter(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double p = clamp01((t - 0.45 * u.random) / 0.55), m = std::pow(1 - p, 3);
        Fx f;
        f.opacity = clamp01(3 * p);
        f.x = 0.4 * std::sin(6 * u.random + 3 * pi * p) * m;
        f.y = -2.2 * m;
        f.rotate = 40 * std::sin(5 * u.random + 4 * pi * p) * m;
        return f;
    });
}

AnimFrame karaoke(const AnimArgs&, double t) {
    if (t >= 1) return none();
    return letters([t](const UnitInfo& u) {
        const double front = 1.25 * t;
        Fx f;
        if (u.position > front) {
            f.opacity = 0;
        } else {
            f.opacity = 1;
            if (u.position > front - 0.25) f.color = "var(--cap-active)";
        }
        return f;
    });
}

AnimFrame flip_jump(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        const double p = clamp01(2 * (t - 0.5 * u.index / std::max(u.count, 1.0)));
        Fx f;
        f.opacity = clamp01(4 * p);
        f.y = -1.1 * std::sin(pi * p);
        f.rotate_x = 360 * (1 - p);
        return f;
    });
}

struct Named {
    std::string_view name;
    AnimFn run;
};

constexpr std::array<Named, 46> TABLE{{
    {"pop", pop},
    {"blur", blur},
    {"flip", flip},
    {"spin", spin},
    {"wave", wave},
    {"zoom", zoom},
    {"slide", slide},
    {"type", type},
    {"bounce", bounce},
    {"dissolve", dissolve},
    {"verbatim", verbatim},
    {"fade", fade},
    {"floatDown", float_down},
    {"fold", fold},
    {"grow", grow},
    {"jolt", jolt},
    {"open", open},
    {"roll", roll},
    {"turn", turn},
    {"wipe", wipe},
    {"boing", boing},
    {"clock", clock},
    {"throw", throw_in},
    {"trail", trail},
    {"corner", corner},
    {"flyIn", fly_in},
    {"glitch", glitch},
    {"judder", judder},
    {"spring", spring},
    {"wobble", wobble},
    {"elastic", elastic},
    {"flicker", flicker},
    {"showing", showing},
    {"squeeze", squeeze},
    {"sunrise", sunrise},
    {"wipeLR", wipe_lr},
    {"flipping", flipping},
    {"slingshot", slingshot},
    {"concentrate", concentrate},
    {"randomBounce", random_bounce},
    {"faulty", faulty},
    {"spiral", spiral},
    {"blowIn", blow_in},
    {"flutter", flutter},
    {"karaoke", karaoke},
    {"flipJump", flip_jump},
}};

constexpr auto NAMES = [] {
    std::array<std::string_view, TABLE.size()> out{};
    for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = TABLE[i].name;
    return out;
}();

}  // namespace

std::optional<AnimFn> in_impl(std::string_view name) {
    for (const auto& n : TABLE)
        if (n.name == name) return n.run;
    return std::nullopt;
}

std::span<const std::string_view> names() { return NAMES; }

}  // namespace kavro_text::captions::anims::entrance

// The loops that move, shake, flash or restyle the whole caption.
#include "captions/anims/looping_kinds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace kavro_text::captions::anims::looping {

using easing::clamp01;
using std::numbers::pi;

AnimFrame space_type(const AnimArgs& a, double t) {
    Fx f;
    f.letter_spacing = 0.35 * inten(a) * swell(2 * pi * 0.5 * freq(a) * t);
    return whole(f);
}

AnimFrame skew_wobble(const AnimArgs& a, double t) {
    Fx f;
    f.skew_x = 12 * inten(a) * std::sin(2 * pi * freq(a) * t);
    return whole(f);
}

AnimFrame shake_rotate(const AnimArgs& a, double t) {
    Fx f;
    f.rotate = 5 * inten(a) * std::sin(2 * pi * 5 * freq(a) * t);
    return whole(f);
}

AnimFrame wobble(const AnimArgs& a, double t) {
    Fx f;
    f.rotate = 6 * inten(a) * std::sin(2 * pi * freq(a) * t);
    return whole(f);
}

AnimFrame swing(const AnimArgs& a, double t) {
    Fx f;
    f.rotate = 14 * inten(a) * std::sin(2 * pi * 0.8 * freq(a) * t);
    f.origin_y = 0;
    return whole(f);
}

AnimFrame shake(const AnimArgs& a, double t) {
    Fx f;
    f.x = 0.08 * inten(a) * std::sin(2 * pi * 6 * freq(a) * t);
    return whole(f);
}

AnimFrame pulse(const AnimArgs& a, double t) {
    Fx f;
    uniform(f, 1 + 0.08 * inten(a) * std::sin(2 * pi * freq(a) * t));
    return whole(f);
}

AnimFrame fold(const AnimArgs& a, double t) {
    Fx f;
    f.rotate_x = 70 * inten(a) * swell(2 * pi * 0.6 * freq(a) * t);
    f.origin_y = 0;
    return whole(f);
}

AnimFrame pressing(const AnimArgs& a, double t) {
    const double v = inten(a) * swell(2 * pi * freq(a) * t);
    Fx f;
    f.scale_x = 1 + 0.15 * v;
    f.scale_y = 1 - 0.25 * v;
    f.origin_y = 1;
    return whole(f);
}

AnimFrame ink_print(const AnimArgs& a, double t) {
    const double v = inten(a) * swell(2 * pi * 0.6 * freq(a) * t);
    Fx f;
    uniform(f, 1 + 0.03 * v);
    f.blur = 0.06 * v;
    f.contrast = 1 + 1.5 * v;
    return whole(f);
}

AnimFrame flip(const AnimArgs& a, double t) {
    const double u = std::fmod(0.5 * freq(a) * t, 1.0);
    Fx f;
    f.rotate_y = u < 0.4 ? inten(a) * 360 * swell(pi * u / 0.4) : inten(a) * 360;
    return whole(f);
}

AnimFrame jump(const AnimArgs& a, double t) {
    const double u = std::fmod(freq(a) * t, 1.0);
    Fx f;
    f.y = u < 0.4 ? -0.5 * inten(a) * std::sin(pi * u / 0.4) : 0;
    f.scale_y = u > 0.38 && u < 0.46 ? 0.9 : 1;
    f.origin_y = 1;
    return whole(f);
}

AnimFrame flash(const AnimArgs& a, double t) {
    const double u = frac(2 * freq(a) * t);
    Fx f;
    f.opacity = u < 0.5 ? 1 : (1 - inten(a)) * 0.425 + 0.15;
    f.brightness = u < 0.12 ? 1.6 : 1;
    return whole(f);
}

AnimFrame rotate(const AnimArgs& a, double t) {
    Fx f;
    f.rotate = std::fmod(120 * freq(a) * inten(a) * t, 360.0);
    return whole(f);
}

AnimFrame page_turn(const AnimArgs& a, double t) {
    Fx f;
    f.rotate_y = inten(a) * std::fmod(90 * freq(a) * t, 360.0);
    f.origin_x = 0;
    return whole(f);
}

AnimFrame bullet_screen(const AnimArgs& a, double t) {
    Fx f;
    f.x = 12 - 24 * std::fmod(0.25 * freq(a) * t, 1.0);
    return whole(f);
}

AnimFrame scroll_up(const AnimArgs& a, double t) {
    Fx f;
    f.y = 1.2 - 2.4 * std::fmod(0.5 * freq(a) * t, 1.0);
    f.mask = "linear-gradient(to bottom, transparent, #000 25%, #000 75%, transparent)";
    return whole(f);
}

AnimFrame scrolling(const AnimArgs& a, double t) {
    Fx f;
    f.x = 4 * (1.5 - 3 * std::fmod(0.4 * freq(a) * t, 1.0));
    f.mask = "linear-gradient(to right, transparent, #000 15%, #000 85%, transparent)";
    return whole(f);
}

AnimFrame wiper(const AnimArgs& a, double t) {
    const double at = 120 * swell(2 * pi * 0.5 * freq(a) * t) - 10, b = 70 * inten(a);
    Fx f;
    f.mask = "linear-gradient(to right, #000 " + js(at) + "%, color-mix(in srgb, #000 " + js(100 - b) +
             "%, transparent) " + js(at + 10) + "%)";
    return whole(f);
}

AnimFrame trailing_beat(const AnimArgs& a, double t) {
    const double u = frac(1.1 * freq(a) * t);
    const double g =
        inten(a) * std::max(std::exp(-std::pow((u - 0.1) / 0.05, 2)), 0.7 * std::exp(-std::pow((u - 0.3) / 0.05, 2)));
    Fx f;
    uniform(f, 1 + 0.15 * g);
    if (g > 0.05) {
        const double d = 0.06 * g;
        f.shadow = "0 0 0 color-mix(in srgb, var(--cap-active) 60%, transparent), " + js(d) + "em " + js(d) +
                   "em 0 color-mix(in srgb, var(--cap-active) " + js(60 * g) + "%, transparent)";
    }
    return whole(f);
}

AnimFrame shout_out(const AnimArgs& a, double t) {
    const double u = frac(1.2 * freq(a) * t);
    const double f0 = u < 0.25 ? std::sin(4 * pi * u) : 0;
    Fx f;
    f.x = S(std::floor(30 * t), 3.3) * 0.04 * f0 * inten(a);
    uniform(f, 1 + 0.3 * f0 * inten(a));
    return whole(f);
}

AnimFrame vhs(const AnimArgs& a, double t) {
    const double n = std::floor(24 * freq(a) * t), i = inten(a), v = 0.03 * i;
    Fx f;
    f.opacity = 0.85 + 0.15 * std::abs(S(n, 7.7));
    f.x = 0.02 * i * S(n, 3.3);
    f.skew_x = S(n, 5.1) > 0.8 ? 10 * i * S(n, 2.2) : 0;
    f.brightness = 1.05;
    f.shadow = js(v) + "em 0 0 rgba(255,40,40,0.8), " + js(-v) + "em 0 0 rgba(40,140,255,0.8)";
    return whole(f);
}

AnimFrame scream(const AnimArgs& a, double t) {
    const double n = std::floor(30 * freq(a) * t), i = inten(a), v = 0.04 * i;
    Fx f;
    f.x = 0.06 * i * S(n, 2.2);
    f.y = 0.06 * i * S(n, 3.3);
    uniform(f, 1.1 + 0.08 * i * std::abs(S(n, 1.3)));
    f.rotate = 3 * i * S(n, 4.4);
    f.shadow = js(v) + "em 0 0 rgba(255,0,0,0.7), " + js(-v) + "em 0 0 rgba(0,255,255,0.7)";
    return whole(f);
}

AnimFrame tremble(const AnimArgs& a, double t) {
    const double n = std::floor(30 * freq(a) * t), e = param_or(a.params, "strength", 1) * inten(a);
    const double z = param_or(a.params, "zoom", 0), r = param_or(a.params, "rotate", 0);
    Fx f;
    f.x = 0.025 * e * S(n, 1.1);
    f.y = 0.025 * e * S(n, 2.3);
    uniform(f, 1 + 0.05 * e * z * std::abs(S(n, 6.1)));
    f.rotate = 1.5 * e * S(n, 3.7) * r;
    return whole(f);
}

AnimFrame retro_bw(const AnimArgs& a, double t) {
    const double n = std::floor(12 * freq(a) * t);
    Fx f;
    f.y = 0.015 * inten(a) * S(n, 6.6);
    f.brightness = 0.9 + 0.2 * std::abs(S(n, 1.9));
    f.grayscale = 1;
    f.contrast = 1.3;
    return whole(f);
}

AnimFrame projector(const AnimArgs& a, double t) {
    const double n = std::floor(18 * freq(a) * t), i = inten(a);
    const auto variant = param(a.params, "variant");
    double sway = 0, b = 0, sepia = 0, contrast = 1;
    if (variant == 2.0) {
        sway = 0.08 * i * std::sin(pi * t);
        contrast = 1.2;
    } else if (variant == 3.0) {
        b = 0.015 + 0.02 * i * std::abs(S(n, 2.9));
        sepia = 0.6;
    }
    Fx f;
    f.x = 0.03 * i * S(n, 1.7);
    f.y = sway + 0.03 * i * S(n, 4.1);
    f.brightness = 1 + 0.25 * i * S(n, 8.8);
    f.blur = b;
    f.sepia = sepia;
    f.contrast = contrast;
    return whole(f);
}

AnimFrame color_glitch(const AnimArgs& a, double t) {
    const double n = std::floor(12 * freq(a) * t), i = inten(a);
    const double v = i * (0.03 + 0.06 * std::abs(S(n, 1.1)));
    Fx f;
    f.shadow = js(v) + "em 0 0 rgba(255,0,90,0.9), " + js(-v) + "em 0 0 rgba(0,240,255,0.9)";
    f.x = 0.04 * i * S(n, 2.2);
    return AnimFrame{std::move(f),
                     [n](const UnitInfo& u) {
                         Fx g;
                         if (S(n, 9 * u.random + 3) > 0.75) {
                             g.brightness = 1.3;
                             g.hue_rotate = 140 + 80 * S(n, u.random);
                         }
                         return g;
                     },
                     UnitKind::Letter};
}

}  // namespace kavro_text::captions::anims::looping

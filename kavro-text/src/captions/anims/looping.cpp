#include "kavro_text/captions/anims/looping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::looping {
namespace {

using easing::clamp01;
using std::numbers::pi;

constexpr std::array<std::string_view, 7> REEL_FONTS{
    "Bebas Neue", "Playfair Display", "JetBrains Mono", "Permanent Marker", "Orbitron", "Cinzel", "Syne"};

AnimFrame whole(Fx fx) { return AnimFrame{std::move(fx), {}, std::nullopt}; }
AnimFrame per(PerUnit f, UnitKind kind = UnitKind::Letter) { return AnimFrame{std::nullopt, std::move(f), kind}; }
void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }

double freq(const AnimArgs& a) { return param_or(a.params, "frequency", 1); }
double inten(const AnimArgs& a) { return param_or(a.params, "intensity", 1); }
double frac(double v) { return v - std::trunc(v); }
// The stepped noise of step n with seed k, and its signed form in [-1, 1).
double h(double n, double k) {
    const double w = std::sin(127.1 * n + 311.7 * k) * 43758.5453;
    return w - std::floor(w);
}
double S(double n, double k) { return 2 * h(n, k) - 1; }
// 1 − cos of a phase, halved: 0 at the start of a cycle, 1 halfway.
double swell(double th) { return (1 - std::cos(th)) / 2; }

// ---- whole caption -------------------------------------------------------------------------------------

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

// ---- per unit ------------------------------------------------------------------------------------------

AnimFrame wave(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a), phase = param_or(a.params, "phase", 0.45);
    const double tilt = param_or(a.params, "tilt", 0), stretch = param_or(a.params, "stretch", 0);
    const auto kind = param(a.params, "unit") == 1.0 ? UnitKind::Word : UnitKind::Letter;
    return per(
        [=](const UnitInfo& u) {
            const double th = 2 * pi * F * t - u.index * phase;
            Fx f;
            f.y = 0.18 * I * std::sin(th);
            f.scale_y = 1 + 0.25 * stretch * std::sin(th);
            f.rotate = 10 * I * tilt * std::cos(th);
            return f;
        },
        kind);
}

AnimFrame super_wavy(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a), stretch = param_or(a.params, "stretch", 0);
    return per([=](const UnitInfo& u) {
        const double th = 2 * pi * 1.2 * F * t - 0.6 * u.index;
        Fx f;
        f.y = 0.35 * I * std::sin(th);
        f.scale_y = 1 + 0.2 * stretch * std::sin(th);
        f.rotate = 18 * I * std::cos(th);
        return f;
    });
}

AnimFrame dance(const AnimArgs& a, double t) {
    const double th = 2 * pi * 1.5 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double s = std::fmod(u.index, 2.0) == 0 ? 1 : -1;
        Fx f;
        f.y = 0.15 * I * s * std::sin(th);
        f.rotate = 10 * I * s * std::cos(th);
        return f;
    });
}

AnimFrame wobble_words(const AnimArgs& a, double t) {
    const double th = 2 * pi * freq(a) * t, I = inten(a);
    return per(
        [=](const UnitInfo& u) {
            Fx f;
            f.rotate = 8 * I * std::sin(th + 1.7 * u.index);
            return f;
        },
        UnitKind::Word);
}

AnimFrame jiggle(const AnimArgs& a, double t) {
    const double th = 2 * pi * 3 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.rotate = 12 * I * std::sin(th + 6 * u.random);
        return f;
    });
}

AnimFrame rotate_chars(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.rotate = I * std::fmod(180 * F * t + 25 * u.index, 360.0);
        return f;
    });
}

AnimFrame donut(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.rotate_x = I * std::fmod(180 * F * t + 30 * u.index, 360.0);
        f.origin_y = 0.5;
        return f;
    });
}

// The phase of a unit lagging `lag` cycles per index, in [0, 1).
double lagged(double cycles, double lag) {
    double v = std::fmod(cycles - lag, 1.0);
    if (v < 0) v += 1;
    return v;
}

AnimFrame jump_pieces(const AnimArgs& a, double t) {
    const double cycles = 0.9 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double v = lagged(cycles, 0.07 * u.index);
        const double c = v < 0.3 ? std::sin(pi * v / 0.3) : 0;
        Fx f;
        f.y = -0.45 * c * I;
        f.rotate = std::fmod(u.index, 2.0) != 0 ? 15 * c : -15 * c;
        return f;
    });
}

AnimFrame gushing(const AnimArgs& a, double t) {
    const double cycles = 1.2 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double c = std::sin(pi * clamp01(lagged(cycles, 0.08 * u.index)));
        Fx f;
        f.y = -0.4 * c * I;
        f.scale_y = 1 + 0.15 * c * I;
        f.origin_y = 1;
        return f;
    });
}

AnimFrame pixel_bounce(const AnimArgs& a, double t) {
    const double cycles = 1.5 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double b = std::sin(pi * std::fmod(cycles + 0.12 * u.index, 1.0));
        Fx f;
        f.y = -0.075 * I * std::floor(4 * std::abs(b) + 0.5);
        return f;
    });
}

AnimFrame random_bounce(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a);
    return per([=](const UnitInfo& u) {
        const double v = u.random + F * t * (u.random + 0.8);
        Fx f;
        f.y = -0.35 * I * std::abs(std::sin(pi * std::fmod(v, 1.0)));
        return f;
    });
}

AnimFrame blocks(const AnimArgs& a, double t) {
    const double step = std::floor(4 * freq(a) * t), I = inten(a);
    return per([=](const UnitInfo& u) {
        const bool up = std::fmod(u.index + step, 3.0) == 0;
        Fx f;
        f.y = up ? -0.2 * I : 0;
        uniform(f, up ? 1.1 : 1);
        return f;
    });
}

AnimFrame jiggly(const AnimArgs& a, double t) {
    const double n = std::floor(12 * freq(a) * t), I = inten(a);
    return per([=](const UnitInfo& u) {
        const double r = u.random;
        Fx f;
        f.x = 0.05 * I * S(n, 5 * r);
        f.y = 0.06 * I * S(n, 7 * r + 1);
        f.rotate = 6 * I * S(n, 3 * r + 2);
        return f;
    });
}

AnimFrame enlarge_letters(const AnimArgs& a, double t) {
    const double w = std::fmod(0.8 * freq(a) * t, 1.4) - 0.2, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double g = std::exp(-std::pow((u.position - w) / 0.08, 2));
        Fx f;
        uniform(f, 1 + 0.45 * g * I);
        f.origin_y = 1;
        return f;
    });
}

AnimFrame flare(const AnimArgs& a, double t) {
    const double w = std::fmod(0.6 * freq(a) * t, 1.6) - 0.3, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double b = I * std::exp(-std::pow((u.position - w) / 0.12, 2));
        Fx f;
        f.brightness = 1 + 1.2 * b;
        if (b > 0.05) f.shadow = "0 0 " + js(0.4 * b) + "em rgba(255,255,255," + js(0.9 * b) + ")";
        return f;
    });
}

AnimFrame emotional_loading(const AnimArgs& a, double t) {
    const double w = std::fmod(0.7 * freq(a) * t, 1.3), I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.opacity = u.position <= w ? 1 : 1 - 0.75 * I;
        f.brightness = std::abs(u.position - w) <= 0.05 ? 1.6 : 1;
        return f;
    });
}

AnimFrame converge(const AnimArgs& a, double t) {
    const double v = inten(a) * swell(2 * pi * 0.5 * freq(a) * t);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.opacity = 1 - 0.3 * v;
        f.x = 1.6 * v * (u.position - 0.5);
        return f;
    });
}

AnimFrame top_arch(const AnimArgs& a, double t) {
    const double k = inten(a) * (1 + 0.15 * std::sin(2 * pi * 0.5 * freq(a) * t));
    return per([=](const UnitInfo& u) {
        const double d = u.position - 0.5;
        Fx f;
        f.y = 3 * k * d * d;
        f.rotate = 50 * k * d;
        return f;
    });
}

AnimFrame font_reel(const AnimArgs& a, double t) {
    const double n = std::floor(6 * freq(a) * t);
    return per([=](const UnitInfo& u) {
        const double at = std::fmod(n + u.index, 7.0);
        const auto i = static_cast<std::size_t>(at < 0 || !std::isfinite(at) ? 0 : at);
        Fx f;
        f.font = "'" + std::string(REEL_FONTS[i % REEL_FONTS.size()]) + "', var(--cap-font)";
        return f;
    });
}

struct Named {
    std::string_view name;
    AnimFn run;
};

constexpr std::array<Named, 46> TABLE{{
    {"vhs", vhs},
    {"wave", wave},
    {"jump", jump},
    {"fold", fold},
    {"flip", flip},
    {"flare", flare},
    {"flash", flash},
    {"donut", donut},
    {"pulse", pulse},
    {"shake", shake},
    {"dance", dance},
    {"swing", swing},
    {"wiper", wiper},
    {"rotate", rotate},
    {"wobble", wobble},
    {"blocks", blocks},
    {"scream", scream},
    {"gushing", gushing},
    {"tremble", tremble},
    {"topArch", top_arch},
    {"retroBW", retro_bw},
    {"converge", converge},
    {"scrollUp", scroll_up},
    {"inkPrint", ink_print},
    {"shoutOut", shout_out},
    {"fontReel", font_reel},
    {"pressing", pressing},
    {"jiggly", jiggly},
    {"jiggle", jiggle},
    {"pageTurn", page_turn},
    {"projector", projector},
    {"spaceType", space_type},
    {"scrolling", scrolling},
    {"superWavy", super_wavy},
    {"skewWobble", skew_wobble},
    {"jumpPieces", jump_pieces},
    {"wobbleWords", wobble_words},
    {"colorGlitch", color_glitch},
    {"rotateChars", rotate_chars},
    {"shakeRotate", shake_rotate},
    {"pixelBounce", pixel_bounce},
    {"randomBounce", random_bounce},
    {"trailingBeat", trailing_beat},
    {"bulletScreen", bullet_screen},
    {"enlargeLetters", enlarge_letters},
    {"emotionalLoading", emotional_loading},
}};

constexpr auto NAMES = [] {
    std::array<std::string_view, TABLE.size()> out{};
    for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = TABLE[i].name;
    return out;
}();

}  // namespace

std::optional<AnimFn> loop_impl(std::string_view name) {
    for (const auto& n : TABLE)
        if (n.name == name) return n.run;
    return std::nullopt;
}

std::span<const std::string_view> names() { return NAMES; }

}  // namespace kavro_text::captions::anims::looping

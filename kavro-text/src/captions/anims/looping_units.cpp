// The loops that move each word or letter on its own.
#include "captions/anims/looping_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace kavro_text::captions::anims::looping {

using easing::clamp01;
using std::numbers::pi;

namespace {

// The order is the order in which the reel turns. font_reel repeats the length as 7.0, so adding a
// font means changing both.
constexpr std::array<std::string_view, 7> REEL_FONTS{
    "Bebas Neue", "Playfair Display", "JetBrains Mono", "Permanent Marker", "Orbitron", "Cinzel", "Syne"};

// The phase of a unit lagging `lag` cycles per index, in [0, 1).
double lagged(double cycles, double lag) {
    // fmod keeps the sign of its input, so a unit whose lag exceeds the elapsed cycles gets 1
    // added: 0.1 cycles with a lag of 0.35 give -0.25, which becomes 0.75.
    double v = std::fmod(cycles - lag, 1.0);
    if (v < 0) v += 1;
    return v;
}

}  // namespace

AnimFrame wave(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a), phase = param_or(a.params, "phase", 0.45);
    const double tilt = param_or(a.params, "tilt", 0), stretch = param_or(a.params, "stretch", 0);
    const auto kind = param(a.params, "unit") == 1.0 ? UnitKind::Word : UnitKind::Letter;
    return per(
        [=](const UnitInfo& u) {
            // Each unit lags its neighbour by phase radians. At 0.45 a full wave spans about 14
            // units.
            const double th = 2 * pi * F * t - u.index * phase;
            Fx f;
            f.y = 0.18 * I * std::sin(th);
            f.scale_y = 1 + 0.25 * stretch * std::sin(th);
            // The cosine follows the slope of the sine above it, so a unit leans most as it
            // crosses the middle and stands level at the crest. With the default tilt of 0 there
            // is no lean.
            f.rotate = 10 * I * tilt * std::cos(th);
            return f;
        },
        kind);
}

AnimFrame super_wavy(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a), stretch = param_or(a.params, "stretch", 0);
    return per([=](const UnitInfo& u) {
        // The lag of 0.6 radians fits a full wave into about 10.5 letters, tighter than wave's
        // default.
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
        // Even and odd letters get opposite signs, so neighbours rise and lean in opposite
        // directions.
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
        // The random phase covers nearly the whole circle of 2 * pi, so letters swing out of step
        // and keep their own phase from frame to frame.
        f.rotate = 12 * I * std::sin(th + 6 * u.random);
        return f;
    });
}

AnimFrame rotate_chars(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        // The base speed is half a turn per unit of t, with each letter 25 degrees ahead of the
        // one before. Wrapping at 360 keeps the angle small however long the loop runs.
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

AnimFrame jump_pieces(const AnimArgs& a, double t) {
    const double cycles = 0.9 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double v = lagged(cycles, 0.07 * u.index);
        // The hop fills the first 30% of a cycle, with its peak at v = 0.15, and the letter rests
        // for the remainder. The half sine is 0 at both ends, so it starts and lands without a
        // jump.
        const double c = v < 0.3 ? std::sin(pi * v / 0.3) : 0;
        Fx f;
        f.y = -0.45 * c * I;
        // Odd letters lean one way and even ones the other. The angle follows the hop but not the
        // intensity.
        f.rotate = std::fmod(u.index, 2.0) != 0 ? 15 * c : -15 * c;
        return f;
    });
}

AnimFrame gushing(const AnimArgs& a, double t) {
    const double cycles = 1.2 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        // Half a sine over a full cycle is 0 where the phase wraps, so the restart doesn't show.
        const double c = std::sin(pi * clamp01(lagged(cycles, 0.08 * u.index)));
        Fx f;
        f.y = -0.4 * c * I;
        f.scale_y = 1 + 0.15 * c * I;
        // The origin at the bottom makes the stretch grow upwards while the foot of the letter
        // follows y alone.
        f.origin_y = 1;
        return f;
    });
}

AnimFrame pixel_bounce(const AnimArgs& a, double t) {
    const double cycles = 1.5 * freq(a) * t, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double b = std::sin(pi * std::fmod(cycles + 0.12 * u.index, 1.0));
        Fx f;
        // Rounds the height to one of five levels, 0 to 4, for a coarse stepped motion: |b| = 0.5
        // gives level 2 and y = -0.15 at intensity 1.
        f.y = -0.075 * I * std::floor(4 * std::abs(b) + 0.5);
        return f;
    });
}

AnimFrame random_bounce(const AnimArgs& a, double t) {
    const double F = freq(a), I = inten(a);
    return per([=](const UnitInfo& u) {
        // The random value sets both the starting phase and the speed, from 0.8 up to 1.8 cycles,
        // so the letters never settle into a common rhythm.
        const double v = u.random + F * t * (u.random + 0.8);
        Fx f;
        f.y = -0.35 * I * std::abs(std::sin(pi * std::fmod(v, 1.0)));
        return f;
    });
}

AnimFrame blocks(const AnimArgs& a, double t) {
    const double step = std::floor(4 * freq(a) * t), I = inten(a);
    return per([=](const UnitInfo& u) {
        // Every third letter is raised. As step grows by one the raised place moves one letter
        // back: indices 0 and 3, then 2 and 5, then 1 and 4.
        const bool up = std::fmod(u.index + step, 3.0) == 0;
        Fx f;
        f.y = up ? -0.2 * I : 0;
        uniform(f, up ? 1.1 : 1);
        return f;
    });
}

AnimFrame jiggly(const AnimArgs& a, double t) {
    // Time is cut into 12 steps per unit at frequency 1, and the offsets hold within a step.
    const double n = std::floor(12 * freq(a) * t), I = inten(a);
    return per([=](const UnitInfo& u) {
        const double r = u.random;
        Fx f;
        // Each of the three seeds uses its own multiple of r, and two add an offset, so that x, y
        // and the angle don't move together.
        f.x = 0.05 * I * S(n, 5 * r);
        f.y = 0.06 * I * S(n, 7 * r + 1);
        f.rotate = 6 * I * S(n, 3 * r + 2);
        return f;
    });
}

AnimFrame enlarge_letters(const AnimArgs& a, double t) {
    // The centre sweeps from -0.2 to 1.2. At either end it is 2.5 widths away from the text, where
    // g is about 0.002, so the jump back goes unseen.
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
    // Runs from -0.3 to 1.3, wider than in enlarge_letters because this bump is wider.
    const double w = std::fmod(0.6 * freq(a) * t, 1.6) - 0.3, I = inten(a);
    return per([=](const UnitInfo& u) {
        const double b = I * std::exp(-std::pow((u.position - w) / 0.12, 2));
        Fx f;
        f.brightness = 1 + 1.2 * b;
        // Below 0.05 the glow would hardly show, so the field stays unset and adds nothing to the
        // shadow list.
        if (b > 0.05) f.shadow = "0 0 " + js(0.4 * b) + "em rgba(255,255,255," + js(0.9 * b) + ")";
        return f;
    });
}

AnimFrame emotional_loading(const AnimArgs& a, double t) {
    // The front runs on to 1.3, so after the last letter is reached the line stays fully lit for a
    // moment before the loop restarts.
    const double w = std::fmod(0.7 * freq(a) * t, 1.3), I = inten(a);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.opacity = u.position <= w ? 1 : 1 - 0.75 * I;
        // Letters within 0.05 of the front flash brighter than the ones already lit.
        f.brightness = std::abs(u.position - w) <= 0.05 ? 1.6 : 1;
        return f;
    });
}

AnimFrame converge(const AnimArgs& a, double t) {
    const double v = inten(a) * swell(2 * pi * 0.5 * freq(a) * t);
    return per([=](const UnitInfo& u) {
        Fx f;
        f.opacity = 1 - 0.3 * v;
        // Offsets grow with the distance from the middle: at v = 1, position 0 moves by -0.8 and
        // position 1 by 0.8. The letters spread out and draw together again, over 2 units of t at
        // frequency 1.
        f.x = 1.6 * v * (u.position - 0.5);
        return f;
    });
}

AnimFrame top_arch(const AnimArgs& a, double t) {
    const double k = inten(a) * (1 + 0.15 * std::sin(2 * pi * 0.5 * freq(a) * t));
    return per([=](const UnitInfo& u) {
        const double d = u.position - 0.5;
        Fx f;
        // A parabola with its top at the middle: at k = 1 the ends sit 0.75 lower and turn by -25
        // and 25 degrees. The slow sine in k makes the arch breathe by 15%.
        f.y = 3 * k * d * d;
        f.rotate = 50 * k * d;
        return f;
    });
}

AnimFrame font_reel(const AnimArgs& a, double t) {
    const double n = std::floor(6 * freq(a) * t);
    return per([=](const UnitInfo& u) {
        const double at = std::fmod(n + u.index, 7.0);
        // A negative or non-finite value can't be cast to an unsigned index, so it falls back to
        // the first font.
        const auto i = static_cast<std::size_t>(at < 0 || !std::isfinite(at) ? 0 : at);
        Fx f;
        // The quotes are needed for family names with spaces, and the caption's own font follows
        // as the fallback when a reel font isn't available.
        f.font = "'" + std::string(REEL_FONTS[i % REEL_FONTS.size()]) + "', var(--cap-font)";
        return f;
    });
}

}  // namespace kavro_text::captions::anims::looping

/*
 * Maps entrance names to their functions and defines the entrances that work letter by letter.
 * Those functions return a closure that holds the overall progress t by value and computes one
 * letter's Fx from its random number, index or position. The lookup compares names exactly, and
 * AnimDef::offered relies on it, so an entrance has to be in the table to be offered.
 */
#include "kavro_text/captions/anims/entrance.h"

#include "captions/anims/entrance_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::entrance {
namespace {

using namespace easing;
using std::numbers::pi;

// ---- letters -------------------------------------------------------------------------------------------

AnimFrame concentrate(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        // One random number sets both direction and distance. A letter with 0.5 starts 3 to the
        // left at scale 1.8, and both offset and extra scale shrink to nothing as e reaches 1.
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
        // Each letter moves for half of the time after a random delay: with 0.5 it starts at t =
        // 0.25 and lands at 0.75.
        const double p = clamp01(2 * (t - 0.5 * u.random));
        Fx f;
        f.opacity = p > 0 ? 1 : 0;
        f.y = -(1 + 2 * u.random) * (1 - out_bounce(p));
        return f;
    });
}

AnimFrame faulty(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        // The moment this letter settles, from 0.25 for the first to 0.95 for the last. The third
        // of five gets 0.6, and is hidden until 0.18. The max avoids dividing by zero for a single
        // letter.
        const double s = 0.25 + 0.7 * u.index / std::max(u.count - 1, 1.0);
        Fx f;
        if (t >= 1 || t >= s) {
            f.opacity = 1;
            return f;
        }
        // Flooring 30 * t holds each replacement glyph for a thirtieth of the run instead of
        // changing it on every frame.
        const double k = std::floor(42 * noise(127.1 * std::floor(30 * t) + 4052.1 * u.random));
        // Wraps into 0 to 41, the valid indices of GLYPHS, even for a negative k: -1 becomes 41.
        const auto at = static_cast<std::size_t>(std::fmod(std::fmod(k, 42) + 42, 42));
        f.text = std::string(GLYPHS.substr(at, 1));
        f.color = "var(--cap-active)";
        f.opacity = t > 0.3 * s ? 0.85 : 0;
        return f;
    });
}

AnimFrame spiral(const AnimArgs&, double t) {
    return letters([t](const UnitInfo& u) {
        // The last of five letters starts at 0.32 and ends at 0.92, so the delays fit within the
        // run.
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
        // The factor m falls to zero, so the sway fades out and the letter ends exactly in place.
        f.x = 0.4 * std::sin(6 * u.random + 3 * pi * p) * m;
        f.y = -2.2 * m;
        f.rotate = 40 * std::sin(5 * u.random + 4 * pi * p) * m;
        return f;
    });
}

AnimFrame karaoke(const AnimArgs&, double t) {
    if (t >= 1) return none();
    return letters([t](const UnitInfo& u) {
        // The front runs on to 1.25 so that the coloured band, 0.25 wide, also clears the last
        // letters. At t = 0.6 it is at 0.75: letters beyond it are hidden, those after 0.5 are
        // coloured and earlier ones are plain.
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
        // The half sine is zero at both ends and peaks halfway, so the letter jumps up and lands
        // during its one full turn.
        f.y = -1.1 * std::sin(pi * p);
        f.rotate_x = 360 * (1 - p);
        return f;
    });
}

struct Named {
    std::string_view name;
    AnimFn run;
};

// The size is written by hand and must grow with the list. Too small fails to compile; too large
// leaves entries with empty names.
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

// Derived from the table at compile time, so the two cannot drift apart, and stored statically, so
// the span returned by names() stays valid.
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

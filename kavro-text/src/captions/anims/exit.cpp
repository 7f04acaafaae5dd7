/*
 * Turns an exit's name into a callable and computes the frame of a caption that is leaving, with p
 * running from 0 to 1. resolve_exit takes plain names from the local table and hands names with
 * the "rev:" prefix to the entrances, marking the result so that the caller can tell which kind it
 * holds. An exit fills an Fx and wraps it for the whole caption, or returns a function that is
 * evaluated later for each letter or word. Randomness comes from the progress and the unit's own
 * random value, so the same p gives the same frame.
 */
#include "kavro_text/captions/anims/exit.h"

#include "kavro_text/captions/anims/entrance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims::exit {
namespace {

using namespace easing;
using std::numbers::pi;

// The 42 characters are one byte each, so a one-byte substr yields a whole character. faulty
// repeats the length as a number; change both together.
constexpr std::string_view GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&*@$";

AnimFrame whole(Fx fx) { return AnimFrame{std::move(fx), {}, std::nullopt}; }
AnimFrame letters(PerUnit f) { return AnimFrame{std::nullopt, std::move(f), UnitKind::Letter}; }
void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }
// Stays small early and rises late: 0.125 at p = 0.5. Exits built on it keep the caption readable
// for the first half.
double cube(double p) { return p * p * p; }

AnimFrame fade(const AnimArgs&, double p) {
    Fx f;
    f.opacity = 1 - in_out_cubic(p);
    return whole(f);
}

AnimFrame expand(const AnimArgs&, double p) {
    const double k = cube(p);
    Fx f;
    f.opacity = 1 - k;
    uniform(f, 1 + 0.6 * k);
    f.blur = 0.2 * k;
    f.letter_spacing = 0.6 * k;
    return whole(f);
}

AnimFrame dilute(const AnimArgs&, double p) {
    const double k = in_out_cubic(p);
    Fx f;
    f.opacity = 1 - k;
    f.blur = 0.5 * k;
    f.brightness = 1 + 0.6 * k;
    f.letter_spacing = 0.35 * k;
    return whole(f);
}

AnimFrame vrille(const AnimArgs&, double p) {
    const double k = cube(p);
    Fx f;
    // Full opacity holds until p = 1/3, then falls linearly to 0 at p = 1.
    f.opacity = clamp01(1.5 * (1 - p));
    f.x = 0.6 * std::sin(2 * pi * p) * k;
    uniform(f, 1 - k);
    f.rotate = 720 * k;
    return whole(f);
}

AnimFrame sunset(const AnimArgs&, double p) {
    const double k = cube(p);
    // At the start, and for a NaN, the frame is empty, so the resting caption carries no mask at
    // all.
    if (!(k > 0)) return {};
    Fx f;
    // The soft edge is 20 points wide and climbs from the bottom: at k = 0.5 the text is
    // transparent up to 40% and opaque from 60%.
    f.mask = "linear-gradient(to top, transparent " + js(100 * k - 10) + "%, #000 " + js(100 * k + 10) + "%)";
    f.y = 1.2 * k;
    f.brightness = 1 + 0.4 * k;
    f.sepia = 0.7 * k;
    return whole(f);
}

AnimFrame faulty(const AnimArgs&, double p) {
    return letters([p](const UnitInfo& u) {
        // The last letter starts at once and the first one at 0.6, so the damage spreads
        // backwards: five letters start at 0.6, 0.45, 0.3, 0.15 and 0. The lower bound of 1 avoids
        // a division by zero for a single letter.
        const double b = (1 - u.index / std::max(u.count - 1, 1.0)) * 0.6;
        Fx f;
        if (p <= b) return f;
        // Each letter shows random glyphs for 0.35 of the progress and then vanishes, so the first
        // letter is gone by p = 0.95.
        if (p >= 1 || p >= b + 0.35) {
            f.opacity = 0;
            return f;
        }
        // The floor keeps a glyph for 1/30 of the progress, and u.random makes letters differ
        // within the same step.
        const double n = std::sin(std::floor(30 * p) * 127.1 + u.random * 17 * 311.7) * 43758.5453;
        const double k = std::floor(42 * (n - std::floor(n)));
        // Wrapping twice keeps the index within 0 to 41 even for a negative k, before the cast to
        // an unsigned type.
        const auto at = static_cast<std::size_t>(std::fmod(std::fmod(k, 42) + 42, 42));
        f.text = std::string(GLYPHS.substr(at, 1));
        f.color = "var(--cap-active)";
        return f;
    });
}

AnimFrame glitch(const AnimArgs&, double p) {
    // Built on the first call and reused; the caller's own parameters are not consulted.
    static const Params strong = params_of({{"strength", 1.3}});
    // The entrance table must keep an entry named "glitch", because the result is dereferenced
    // directly. Passing 1 - p plays that entrance backwards.
    const auto glitch_in = entrance::in_impl("glitch");
    auto frame = (*glitch_in)(AnimArgs{strong, 0.5, 1}, 1 - p);
    Fx f = frame.fx.value_or(Fx{});
    // The fade multiplies the entrance's own opacity, so its flicker survives. The factor is still
    // about 0.43 at p = 0.95, where the caption is cut to 0.
    f.opacity = p < 0.95 ? (1 - 0.6 * p) * f.opacity.value_or(1) : 0;
    return whole(f);
}

AnimFrame disband(const AnimArgs& a, double p) {
    const double dx = param_or(a.params, "dx", -1);
    return letters([p, dx](const UnitInfo& u) {
        // The side that the letters fly towards leaves first: with a negative dx, position 0 has
        // no delay and position 1 waits 0.4. Delay plus the 0.6 of travel add up to 1, so the last
        // letter finishes exactly at p = 1.
        const double delay = 0.4 * (dx < 0 ? u.position : 1 - u.position);
        const double k = cube(clamp01((p - delay) / 0.6));
        Fx f;
        f.opacity = 1 - k;
        f.x = dx * (3 * u.random + 2) * k;
        f.y = (u.random - 0.5) * 2 * k;
        f.rotate = (u.random - 0.5) * 200 * k;
        return f;
    });
}

AnimFrame wave_out(const AnimArgs&, double p) {
    // Fixed settings, letters with a stagger of 0.6, replace whatever the caller passed.
    static const Params own = params_of({{"unit", 2}, {"stagger", 0.6}});
    return units(own, p, [](double q) {
        Fx f;
        f.opacity = clamp01(1.5 * (1 - q));
        // The cubic first goes negative, so a letter moves slightly the other way (about -0.1 at q
        // = 0.3) before it travels to 1.2.
        f.y = 1.2 * (2.70158 * q * q * q - 1.70158 * q * q);
        return f;
    });
}

AnimFrame pop_down(const AnimArgs&, double p) {
    Fx f;
    f.opacity = clamp01(2 * (1 - p));
    f.y = 0.4 * p;
    // The scale swells to about 1.15 near p = 0.46 and reaches 0 at p = 1. The floor stops
    // rounding from turning it negative.
    uniform(f, std::max(1 + 2.2 * p * p - 3.2 * cube(p), 0.0));
    return whole(f);
}

AnimFrame float_up(const AnimArgs&, double p) {
    const double k = in_out_sine(p);
    Fx f;
    f.opacity = 1 - k;
    f.y = -0.8 * k;
    return whole(f);
}

AnimFrame ink_print(const AnimArgs&, double p) {
    const double k = cube(p);
    Fx f;
    f.opacity = 1 - k;
    uniform(f, 1 + 0.08 * k);
    f.blur = 0.25 * k;
    f.contrast = 1 + 3 * k;
    return whole(f);
}

AnimFrame blow_away(const AnimArgs&, double p) {
    return letters([p](const UnitInfo& u) {
        // The delay of up to 0.45 and the duration of 0.55 add up to 1, so a letter at position 1
        // still finishes in time.
        const double q = clamp01((p - 0.45 * u.position) / 0.55), k = cube(q);
        Fx f;
        f.opacity = 1 - q;
        f.x = (2 * u.random + 3) * k;
        f.y = -(2 * u.random + 1) * k;
        f.rotate = (220 * u.random + 60) * k;
        return f;
    });
}

AnimFrame jump_flip(const AnimArgs&, double p) {
    return letters([p](const UnitInfo& u) {
        const double q = clamp01((p - 0.45 * u.index / std::max(u.count, 1.0)) / 0.55);
        Fx f;
        f.opacity = 1 - q;
        // The sine term wins first and lifts the letter, to about -0.86 at q = 0.5; then the
        // square pulls it down to about 0.74 at the end.
        f.y = 1.5 * q * q + 1.3 * std::sin(-0.8 * pi * q);
        f.rotate_x = 360 * q;
        return f;
    });
}

AnimFrame throw_back(const AnimArgs&, double p) {
    const double k = cube(p);
    Fx f;
    f.opacity = clamp01(1.6 * (1 - p));
    f.y = -2 * k;
    uniform(f, 1 - 0.9 * k);
    f.rotate = -25 * k;
    return whole(f);
}

// Runs a letter-by-letter reveal backwards by passing 1 - p, so in normal order the last unit
// vanishes first. The high stagger, which units caps at 0.95, makes units switch nearly one at a
// time. A unit value other than 1 or 2 keeps the whole caption until p = 1.
AnimFrame type_erase(const AnimArgs& a, double p) {
    Params own;
    own["unit"] = param_or(a.params, "unit", 2);
    own["stagger"] = 0.98;
    if (const auto order = param(a.params, "order")) own["order"] = *order;
    return units(own, 1 - p, [](double q) {
        Fx f;
        f.opacity = q > 0 ? 1 : 0;
        return f;
    });
}

AnimFrame bounce_out(const AnimArgs&, double p) {
    Fx f;
    // The cut at 0.95 comes while the scale is still about 0.23, so the caption disappears before
    // it shrinks to a point.
    f.opacity = p <= 0.95 ? 1 : 0;
    // The collapse starts from the swell's peak, so the scale has no step at 0.3.
    if (p < 0.3) {
        uniform(f, 1 + 0.15 * (1 - cube(1 - p / 0.3)));
    } else {
        const double b = (p - 0.3) / 0.7;
        uniform(f, std::max(1.15 * (1 - cube(b)), 0.0));
    }
    return whole(f);
}

AnimFrame chroma_tail(const AnimArgs&, double p) {
    const double k = cube(p), h = 0.5 * k;
    Fx f;
    f.opacity = clamp01(1.4 * (1 - p));
    f.x = 3 * k;
    // Tiny offsets are skipped, up to about p = 0.126. After that three coloured copies trail at
    // one, two and three times h, behind the rightward motion.
    if (h > 0.001)
        f.shadow = js(-h) + "em 0 0 rgba(255,0,60,0.8), " + js(-2 * h) + "em 0 0 rgba(0,220,255,0.6), " + js(-3 * h) +
                   "em 0 0 rgba(120,0,255,0.4)";
    return whole(f);
}

AnimFrame stroke_fill(const AnimArgs&, double p) {
    Fx f;
    // The fill drains over the first 55% at full opacity, and just then does the remaining outline
    // fade: at p = 0.775 it is half gone.
    f.opacity = p < 0.55 ? 1 : 1 - (p - 0.55) / 0.45;
    f.fill = 1 - clamp01(p / 0.55);
    return whole(f);
}

AnimFrame horizontal_close(const AnimArgs&, double p) {
    const double k = in_out_cubic(p);
    if (!(k > 0)) return {};
    const std::string w = js(50 * k);
    Fx f;
    // Both side insets grow to 50% and meet in the middle. The negative top and bottom insets
    // leave room for strokes that reach beyond the box.
    f.clip = "inset(-0.5em " + w + "% -0.5em " + w + "%)";
    return whole(f);
}

struct Named {
    std::string_view name;
    AnimFn run;
};

// The row order is the order in which names() lists the exits. Keep the array size equal to the
// number of rows: with too few rows the rest would be filled with empty names.
constexpr std::array<Named, 20> TABLE{{
    {"fade", fade},
    {"expand", expand},
    {"dilute", dilute},
    {"vrille", vrille},
    {"sunset", sunset},
    {"faulty", faulty},
    {"glitch", glitch},
    {"disband", disband},
    {"waveOut", wave_out},
    {"strokeFill", stroke_fill},
    {"popDown", pop_down},
    {"floatUp", float_up},
    {"inkPrint", ink_print},
    {"blowAway", blow_away},
    {"jumpFlip", jump_flip},
    {"throwBack", throw_back},
    {"typeErase", type_erase},
    {"bounceOut", bounce_out},
    {"chromaTail", chroma_tail},
    {"horizontalClose", horizontal_close},
}};

// Derived from TABLE at compile time, so the two lists can't drift apart, and stored statically,
// so the span from names() stays valid.
constexpr auto NAMES = [] {
    std::array<std::string_view, TABLE.size()> out{};
    for (std::size_t i = 0; i < TABLE.size(); ++i) out[i] = TABLE[i].name;
    return out;
}();

}  // namespace

std::optional<ExitFn> resolve_exit(std::string_view name) {
    // A prefixed name is looked up among the entrances alone: if it is unknown there, the result
    // is empty and the table below isn't tried.
    if (name.size() >= 4 && name.starts_with("rev:")) {
        const auto in = entrance::in_impl(name.substr(4));
        if (!in) return std::nullopt;
        return ExitFn{ExitFn::Kind::Reversed, *in};
    }
    for (const auto& n : TABLE)
        if (n.name == name) return ExitFn{ExitFn::Kind::Exit, n.run};
    return std::nullopt;
}

std::span<const std::string_view> names() { return NAMES; }

}  // namespace kavro_text::captions::anims::exit

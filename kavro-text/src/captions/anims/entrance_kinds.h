// The entrances' shared frames and curves, and the entrances of each family, named by the table of entrances.
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <optional>
#include <string_view>

namespace kavro_text::captions::anims::entrance {

// Replacement glyphs of letters that have not settled yet.
constexpr std::string_view GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&*@$";

inline AnimFrame whole(Fx fx) { return AnimFrame{std::move(fx), {}, std::nullopt}; }
inline AnimFrame none() { return {}; }
inline AnimFrame letters(PerUnit f) { return AnimFrame{std::nullopt, std::move(f), UnitKind::Letter}; }

inline void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }

// The eased curve of an optional overshoot: ease-out-back when it is present and non-zero, else ease-out-cubic.
inline double settle(std::optional<double> overshoot, double p) {
    return overshoot && *overshoot != 0 ? easing::out_back(p, *overshoot) : easing::out_cubic(p);
}

// The CSS gradient direction of a travel direction.
inline std::string_view direction(double dx, double dy) {
    if (dx > 0) return "to right";
    if (dx < 0) return "to left";
    if (dy > 0) return "to bottom";
    return "to top";
}

// Staggered: words or letters one after another.
AnimFrame pop(const AnimArgs& a, double t);
AnimFrame blur(const AnimArgs& a, double t);
AnimFrame flip(const AnimArgs& a, double t);
AnimFrame spin(const AnimArgs& a, double t);
AnimFrame wave(const AnimArgs& a, double t);
AnimFrame zoom(const AnimArgs& a, double t);
AnimFrame slide(const AnimArgs& a, double t);
AnimFrame type(const AnimArgs& a, double t);
AnimFrame bounce(const AnimArgs& a, double t);
AnimFrame dissolve(const AnimArgs& a, double t);
AnimFrame verbatim(const AnimArgs& a, double t);

// Whole caption: moves, turns, scales and blurs.
AnimFrame fade(const AnimArgs& a, double t);
AnimFrame float_down(const AnimArgs& a, double t);
AnimFrame fold(const AnimArgs& a, double t);
AnimFrame grow(const AnimArgs& a, double t);
AnimFrame jolt(const AnimArgs& a, double t);
AnimFrame roll(const AnimArgs& a, double t);
AnimFrame turn(const AnimArgs& a, double t);
AnimFrame boing(const AnimArgs& a, double t);
AnimFrame throw_in(const AnimArgs& a, double t);
AnimFrame trail(const AnimArgs& a, double t);
AnimFrame corner(const AnimArgs& a, double t);
AnimFrame fly_in(const AnimArgs& a, double t);
AnimFrame judder(const AnimArgs& a, double t);
AnimFrame spring(const AnimArgs& a, double t);
AnimFrame wobble(const AnimArgs& a, double t);
AnimFrame elastic(const AnimArgs& a, double t);
AnimFrame flicker(const AnimArgs& a, double t);
AnimFrame squeeze(const AnimArgs& a, double t);
AnimFrame flipping(const AnimArgs& a, double t);
AnimFrame slingshot(const AnimArgs& a, double t);

// Whole caption: reveals through a clip or a mask.
AnimFrame open(const AnimArgs& a, double t);
AnimFrame wipe(const AnimArgs& a, double t);
AnimFrame clock(const AnimArgs& a, double t);
AnimFrame glitch(const AnimArgs& a, double t);
AnimFrame showing(const AnimArgs& a, double t);
AnimFrame sunrise(const AnimArgs& a, double t);
AnimFrame wipe_lr(const AnimArgs& a, double t);

}  // namespace kavro_text::captions::anims::entrance

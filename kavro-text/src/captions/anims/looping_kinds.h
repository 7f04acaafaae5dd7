// The loops' shared frames, rates and noise, and the loops of each family, named by the table of loops.
#pragma once

#include "kavro_text/captions/anims/fx.h"

#include <cmath>

namespace kavro_text::captions::anims::looping {

// Fills just the caption-wide part of the frame; per does the opposite and leaves that part unset.
inline AnimFrame whole(Fx fx) { return AnimFrame{std::move(fx), {}, std::nullopt}; }
// The function runs after the loop has returned, once for each unit it is given, so what it
// captures must be held by value.
inline AnimFrame per(PerUnit f, UnitKind kind = UnitKind::Letter) {
    return AnimFrame{std::nullopt, std::move(f), kind};
}
inline void uniform(Fx& f, double s) { f.scale_x = f.scale_y = s; }

// Scales time, so 2 doubles the speed and 0 freezes the motion.
inline double freq(const AnimArgs& a) { return param_or(a.params, "frequency", 1); }
// Scales the amplitude; at 0 a loop that multiplies its offsets by it stands still.
inline double inten(const AnimArgs& a) { return param_or(a.params, "intensity", 1); }
// Keeps the sign, unlike the floor in h: frac(-0.25) is -0.25, not 0.75.
inline double frac(double v) { return v - std::trunc(v); }
// The stepped noise of step n with seed k, and its signed form in [-1, 1).
inline double h(double n, double k) {
    // Different factors for n and k let several seeds give unrelated values at the same step.
    // Callers pass a floored time as n, so the value holds until the next step.
    const double w = std::sin(127.1 * n + 311.7 * k) * 43758.5453;
    return w - std::floor(w);
}
inline double S(double n, double k) { return 2 * h(n, k) - 1; }
// 1 − cos of a phase, halved: 0 at the start of a cycle, 1 halfway.
inline double swell(double th) { return (1 - std::cos(th)) / 2; }

// Whole caption.
AnimFrame space_type(const AnimArgs& a, double t);
// Names such as fold and wobble also exist among the entrances, and ink_print among the exits. The
// namespace keeps them apart, so take care with using-directives that would join them.
AnimFrame skew_wobble(const AnimArgs& a, double t);
AnimFrame shake_rotate(const AnimArgs& a, double t);
AnimFrame wobble(const AnimArgs& a, double t);
AnimFrame swing(const AnimArgs& a, double t);
AnimFrame shake(const AnimArgs& a, double t);
AnimFrame pulse(const AnimArgs& a, double t);
AnimFrame fold(const AnimArgs& a, double t);
AnimFrame pressing(const AnimArgs& a, double t);
AnimFrame ink_print(const AnimArgs& a, double t);
AnimFrame flip(const AnimArgs& a, double t);
AnimFrame jump(const AnimArgs& a, double t);
AnimFrame flash(const AnimArgs& a, double t);
AnimFrame rotate(const AnimArgs& a, double t);
AnimFrame page_turn(const AnimArgs& a, double t);
AnimFrame bullet_screen(const AnimArgs& a, double t);
AnimFrame scroll_up(const AnimArgs& a, double t);
AnimFrame scrolling(const AnimArgs& a, double t);
AnimFrame wiper(const AnimArgs& a, double t);
AnimFrame trailing_beat(const AnimArgs& a, double t);
AnimFrame shout_out(const AnimArgs& a, double t);
AnimFrame vhs(const AnimArgs& a, double t);
AnimFrame scream(const AnimArgs& a, double t);
AnimFrame tremble(const AnimArgs& a, double t);
AnimFrame retro_bw(const AnimArgs& a, double t);
AnimFrame projector(const AnimArgs& a, double t);
AnimFrame color_glitch(const AnimArgs& a, double t);

// Each word or letter.
AnimFrame wave(const AnimArgs& a, double t);
// For these loops t is elapsed time and not a progress from 0 to 1. It may grow without limit, so
// they wrap it with fmod or feed it to a periodic function.
AnimFrame super_wavy(const AnimArgs& a, double t);
AnimFrame dance(const AnimArgs& a, double t);
// Asks for words; wave does so when its "unit" parameter is 1, and the other loops of this group
// use the default, letters.
AnimFrame wobble_words(const AnimArgs& a, double t);
AnimFrame jiggle(const AnimArgs& a, double t);
AnimFrame rotate_chars(const AnimArgs& a, double t);
AnimFrame donut(const AnimArgs& a, double t);
AnimFrame jump_pieces(const AnimArgs& a, double t);
AnimFrame gushing(const AnimArgs& a, double t);
AnimFrame pixel_bounce(const AnimArgs& a, double t);
AnimFrame random_bounce(const AnimArgs& a, double t);
AnimFrame blocks(const AnimArgs& a, double t);
AnimFrame jiggly(const AnimArgs& a, double t);
AnimFrame enlarge_letters(const AnimArgs& a, double t);
AnimFrame flare(const AnimArgs& a, double t);
AnimFrame emotional_loading(const AnimArgs& a, double t);
AnimFrame converge(const AnimArgs& a, double t);
AnimFrame top_arch(const AnimArgs& a, double t);
AnimFrame font_reel(const AnimArgs& a, double t);

}  // namespace kavro_text::captions::anims::looping

// The vocabulary of caption animations: the effect on one drawn thing (a page, a word or a letter), what a
// per-unit function is told about its unit, the frame an animation gives at one progress, the stagger framework
// and easing curves the animations share, how several effects on one thing fold into one, and the timing states
// of a page's words. Everything here is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_text::captions::anims {

/// The effect on one drawn thing. Absent means the effect says nothing about that property. Offsets and blur
/// are in em (the caption's font size), angles in degrees, `y` positive downwards.
struct Fx {
    std::optional<double> opacity, x, y, scale_x, scale_y, rotate, rotate_x, rotate_y, skew_x, blur, brightness,
        hue_rotate, grayscale, sepia, contrast, letter_spacing, fill, origin_x, origin_y;
    /// Set by word animations only; `compose` never carries them.
    std::optional<double> weight, karaoke, underline;
    std::optional<std::string> clip, mask, color, shadow, text, font;
    std::optional<std::string> glow;  ///< word animations only
    bool hidden = false;              ///< word animations only
    bool operator==(const Fx&) const = default;
};

/// The unit a per-unit function acts on.
enum class UnitKind : std::uint8_t { Letter = 0, Word = 1 };

/// What a per-unit function is told about one letter or word of the page.
struct UnitInfo {
    std::string_view text;
    double index = 0;  ///< among the page's units of this kind
    double count = 1;
    double word_index = 0, word_count = 1;
    double position = 0.5;  ///< horizontal centre across the caption, 0 left edge to 1 right edge
    double random = 0;      ///< in [0, 1), fixed per unit (`unit_random`)
};

/// The fixed pseudo-random number of unit `index`: the same on every frame.
[[nodiscard]] double unit_random(double index, UnitKind kind);

using PerUnit = std::function<Fx(const UnitInfo&)>;

/// What an animation gives at one progress: an effect on the whole page, one per unit, both or neither (no
/// effect at this progress). `per_unit` owns everything it needs and may be called from any thread.
struct AnimFrame {
    std::optional<Fx> fx;
    PerUnit per_unit;
    std::optional<UnitKind> unit;  ///< present exactly when `per_unit` is
};

/// Parameters of an animation by exact name.
using Params = std::map<std::string, double, std::less<>>;

/// The first argument of every entrance, exit and loop function.
struct AnimArgs {
    const Params& params;
    double length = 1;  ///< seconds of the phase played (1 for loops)
    double units = 0;   ///< letters on the page
};

/// An entrance, exit or loop: progress 0..1 for entrances and exits, loop time for loops.
using AnimFn = AnimFrame (*)(const AnimArgs&, double);

/// The parameter, or nothing.
[[nodiscard]] std::optional<double> param(const Params& params, std::string_view name);
/// The parameter, or `fallback`.
[[nodiscard]] double param_or(const Params& params, std::string_view name, double fallback);

/// Folds the present effects, in order, into one (multiplied scales and factors, summed offsets and angles,
/// the largest blur, the smallest fill, the last origin and texts, joined shadows).
[[nodiscard]] Fx compose(std::span<const Fx* const> effects);
[[nodiscard]] Fx compose(std::initializer_list<const Fx*> effects);

/// A number as a CSS text takes it: whole numbers below 1e21 without a fraction, others in their shortest
/// decimal form, never with an exponent.
[[nodiscard]] std::string js(double v);

namespace easing {

/// v clamped to 0..1; NaN stays NaN.
[[nodiscard]] double clamp01(double v);
[[nodiscard]] double out_cubic(double p);
[[nodiscard]] double in_out_cubic(double p);
[[nodiscard]] double in_out_sine(double p);
[[nodiscard]] double out_back(double p, double overshoot);
[[nodiscard]] double out_bounce(double p);
[[nodiscard]] double out_elastic(double p);
[[nodiscard]] double in_out_back(double p);
/// The fractional part of 43758.5453 × sin(v).
[[nodiscard]] double noise(double v);

using Curve = std::function<Fx(double)>;

/// The stagger framework: with "unit" 1 (words) or 2 (letters) a per-unit function whose units start one
/// after another over a share "stagger" (default 0.6, at most 0.95) of the progress, in a fixed shuffled order
/// when "order" is 1; otherwise the curve at the clamped progress for the whole page.
[[nodiscard]] AnimFrame units(const Params& params, double t, Curve curve);
/// A parameter map of pairs; a later pair of the same name wins.
[[nodiscard]] Params params_of(std::initializer_list<std::pair<std::string_view, double>> pairs);

}  // namespace easing

/// One word of a page at one time.
struct WordState {
    std::uint64_t index = 0;
    double progress = 0;  ///< 0 before the word, 1 after it, else the share of its time gone
    double since = 0;     ///< seconds since the word's start (negative before it)
    double start = 0, end = 0;
    std::uint64_t graphemes = 0;
    std::int8_t state = -1;  ///< -1 upcoming, 0 active, 1 spoken
    bool emphasis = false;
    bool operator==(const WordState&) const = default;
};

struct TimedText {
    std::string_view text;
    double start = 0, end = 0;
};

/// The states of the words at time `t`, one per word in order.
[[nodiscard]] std::vector<WordState> word_states(std::span<const TimedText> words, double t);

/// Whether a word stands out: it holds a number, ends with "!" (after its punctuation is removed) or has seven
/// or more letters.
[[nodiscard]] bool is_emphasis_word(std::string_view text);

}  // namespace kavro_text::captions::anims

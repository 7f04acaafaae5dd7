/*
 * Merges effects into one, shapes progress with easing curves, and derives the timing and emphasis
 * of words. compose folds effects in order into a blank Fx, where an unset field means that an
 * effect has no say, and each field has its own merge rule. units turns a curve into either a
 * whole-caption frame or a function that gives each word or letter its own delayed progress. The
 * pseudo-random helpers are pure arithmetic without stored state, so a frame can be computed
 * again, or out of order, with the same result.
 */
#include "kavro_text/captions/anims/fx.h"

#include "detail/unicode.h"

#include <kavro_core/validate.h>

#include <boost/json/value.hpp>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::anims {
namespace {

using std::numbers::pi;

// A present value that counts for the adding and largest-value rules.
bool counts(const std::optional<double>& v) { return v && *v != 0 && !std::isnan(*v); }

// A present 0 does count here, unlike in add: an opacity of 0 from one effect hides the caption
// whatever the others say.
void multiply(std::optional<double>& out, const std::optional<double>& v) {
    if (v) out = out ? *out * *v : *v;
}
// Zeros and NaN are ignored, so a field stays unset when no effect really moves it.
void add(std::optional<double>& out, const std::optional<double>& v) {
    if (counts(v)) out = out ? *out + *v : *v;
}
// The comparison starts from 0, so a lone negative value yields 0.
void largest(std::optional<double>& out, const std::optional<double>& v) {
    if (counts(v)) out = std::max(out.value_or(0), *v);
}
// A later non-empty string wins; an empty one can't clear an earlier value.
void replace_text(std::optional<std::string>& out, const std::optional<std::string>& v) {
    if (v && !v->empty()) out = v;
}

// Scales, offsets and filter amounts combine whatever the order, up to rounding. For origins,
// strings and shadows the order matters, because the later effect replaces the earlier one or is
// appended to it.
void fold(Fx& r, const Fx& e) {
    multiply(r.opacity, e.opacity);
    multiply(r.scale_x, e.scale_x);
    multiply(r.scale_y, e.scale_y);
    multiply(r.brightness, e.brightness);
    multiply(r.contrast, e.contrast);
    add(r.x, e.x);
    add(r.y, e.y);
    add(r.rotate, e.rotate);
    add(r.rotate_x, e.rotate_x);
    add(r.rotate_y, e.rotate_y);
    add(r.skew_x, e.skew_x);
    add(r.hue_rotate, e.hue_rotate);
    add(r.letter_spacing, e.letter_spacing);
    largest(r.blur, e.blur);
    largest(r.grayscale, e.grayscale);
    largest(r.sepia, e.sepia);
    // The least filled effect wins, and the merged value can't exceed 1.
    if (e.fill) r.fill = std::min(r.fill.value_or(1), *e.fill);
    if (e.origin_x) r.origin_x = e.origin_x;
    if (e.origin_y) r.origin_y = e.origin_y;
    replace_text(r.clip, e.clip);
    replace_text(r.mask, e.mask);
    replace_text(r.color, e.color);
    replace_text(r.font, e.font);
    // Even an empty text replaces the earlier one here, so an effect can blank a unit.
    if (e.text) r.text = e.text;
    // Shadows are joined into one comma-separated CSS list, so those of several effects show
    // together.
    if (e.shadow && !e.shadow->empty()) r.shadow = r.shadow ? *r.shadow + ", " + *e.shadow : *e.shadow;
}

bool is_letter_or_number(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string_view without_leading_feed(std::string_view s) { return s.starts_with('\n') ? s.substr(1) : s; }

}  // namespace

// Hashes the index to a repeatable value in [0, 1). Letters and words use different multipliers
// and offsets, so letter 3 and word 3 start from 32 and 44 and don't move alike.
double unit_random(double index, UnitKind kind) {
    const double w = kind == UnitKind::Letter ? 7 * index + 11 : 13 * index + 5;
    std::uint32_t h = 0;
    if (std::isfinite(w)) {
        // Truncated and reduced modulo 2^32, as an unsigned 32-bit number.
        const double m = std::fmod(std::trunc(w), 4294967296.0);
        // fmod keeps the sign, so a negative remainder is lifted by 2^32 before the cast: -1
        // becomes 4294967295.
        const auto v = static_cast<std::uint32_t>(static_cast<std::int64_t>(m < 0 ? m + 4294967296.0 : m));
        h = (v ^ 0x9E3779B9U) * 0x85EBCA6BU;
        h ^= h >> 13;
    } else {
        // NaN and infinity can't be cast to an integer, so they share one fixed hash, which still
        // passes through the last mixing steps.
        h = 0xC10EDA53U;
    }
    h *= 0xC2B2AE35U;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967296.0;
}

// An empty result tells a missing parameter from one that is set to 0.
std::optional<double> param(const Params& params, std::string_view name) {
    const auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

double param_or(const Params& params, std::string_view name, double fallback) {
    return param(params, name).value_or(fallback);
}

// Null entries are skipped, so an absent effect can be passed as it is. An empty list gives an Fx
// with nothing set.
Fx compose(std::span<const Fx* const> effects) {
    Fx r;
    for (const Fx* e : effects)
        if (e != nullptr) fold(r, *e);
    return r;
}

Fx compose(std::initializer_list<const Fx*> effects) {
    return compose(std::span<const Fx* const>(effects.begin(), effects.size()));
}

std::string js(double v) {
    // Catches negative zero as well, which products such as 0 * -0.35 produce, so no "-0" ends up
    // in a style string.
    if (v == 0) return "0";
    const boost::json::value value(v);
    return kavro_core::validate::js_string(&value);
}

namespace easing {

// NaN comes back unchanged rather than as a bound.
double clamp01(double v) { return std::isnan(v) ? v : std::min(std::max(v, 0.0), 1.0); }
double out_cubic(double p) { return 1 - std::pow(1 - p, 3); }
double in_out_cubic(double p) { return p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2; }
double in_out_sine(double p) { return (1 - std::cos(pi * p)) / 2; }
// k sets the overshoot: 0 gives out_cubic exactly, and 1.70158 goes about 10% past 1.
double out_back(double p, double k) { return 1 + (k + 1) * std::pow(p - 1, 3) + k * std::pow(p - 1, 2); }

// Four parabolas that meet at 1, since n equals d squared. Between the contacts the value drops to
// 0.75, 0.9375 and 0.984375, each rebound smaller than the one before.
double out_bounce(double p) {
    constexpr double n = 7.5625, d = 2.75;
    if (p < 1 / d) return n * p * p;
    if (p < 2 / d) return n * (p - 1.5 / d) * (p - 1.5 / d) + 0.75;
    if (p < 2.5 / d) return n * (p - 2.25 / d) * (p - 2.25 / d) + 0.9375;
    return n * (p - 2.625 / d) * (p - 2.625 / d) + 0.984375;
}

double out_elastic(double p) {
    if (p <= 0) return 0;
    // The end is pinned because the formula would still give about 1.0005 at p = 1.
    if (p >= 1) return 1;
    return std::pow(2, -10 * p) * std::sin((10 * p - 0.75) * 2 * pi / 3) + 1;
}

double in_out_back(double p) {
    constexpr double c = 2.5949095;
    if (p < 0.5) return (2 * p) * (2 * p) * ((c + 1) * 2 * p - c) / 2;
    return ((2 * p - 2) * (2 * p - 2) * ((c + 1) * (2 * p - 2) + c) + 2) / 2;
}

double noise(double v) {
    const double w = 43758.5453 * std::sin(v);
    // floor rather than trunc, so a negative w also lands between 0 and 1.
    return w - std::floor(w);
}

AnimFrame units(const Params& params, double t, Curve curve) {
    const auto unit = param(params, "unit");
    if (unit && (*unit == 1 || *unit == 2)) {
        const double s = param_or(params, "stagger", 0.6);
        const bool shuffled = param(params, "order") == 1.0;
        AnimFrame f;
        f.unit = *unit == 1 ? UnitKind::Word : UnitKind::Letter;
        // The function outlives this call, so it owns the curve and copies the timing values.
        f.per_unit = [curve = std::move(curve), t, s, shuffled](const UnitInfo& u) {
            const double n = u.count;
            double i = u.index;
            // Picks a slot from 0 to n - 1 from the unit's random value. Two units may draw the
            // same slot and then move together.
            if (shuffled && n > 0) i = std::fmod(std::floor(n * u.random * 997), n);
            double p = t;
            // A single unit gets t undelayed, which also avoids dividing by n - 1 = 0.
            if (n > 1 && s > 0) {
                const double k = std::min(s, 0.95);
                // With 5 units, s = 0.6 and t = 0.5, unit 0 gets 1.25, clamped to 1, unit 2 gets
                // 0.5, and unit 4 gets -0.25, clamped to 0. The cap of 0.95 on k keeps the divisor
                // above zero.
                p = (t - k * i / (n - 1)) / (1 - k);
            }
            return curve(clamp01(p));
        };
        return f;
    }
    return AnimFrame{curve(clamp01(t)), {}, std::nullopt};
}

Params params_of(std::initializer_list<std::pair<std::string_view, double>> pairs) {
    Params out;
    // When a name is repeated, the last value wins.
    for (const auto& [k, v] : pairs) out.insert_or_assign(std::string(k), v);
    return out;
}

}  // namespace easing

// Judges a word by its letters, numbers and exclamation marks alone, so closing quotes don't hide
// a final "!". A number anywhere, a final "!" or more than 6 graphemes makes it emphatic; the "!"
// counts towards that length.
bool is_emphasis_word(std::string_view text) {
    const std::string_view s = without_leading_feed(text);
    std::string rest;
    bool number = false;
    for (std::size_t at = 0; at < s.size();) {
        const auto d = detail::decode(s, at);
        if (is_letter_or_number(d.c) || d.c == U'!') {
            rest.append(s.substr(at, d.next - at));
            number = number || (U_GET_GC_MASK(static_cast<UChar32>(d.c)) & U_GC_N_MASK) != 0;
        }
        at = d.next;
    }
    if (number) return true;
    if (rest.ends_with('!')) return true;
    return detail::grapheme_starts(rest).size() > 6;
}

std::vector<WordState> word_states(std::span<const TimedText> words, double t) {
    std::vector<WordState> out;
    out.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        const auto& w = words[k];
        WordState s;
        s.index = k;
        s.since = t - w.start;
        s.start = w.start;
        s.end = w.end;
        // A word is active from its start up to but not including its end. At the moment one word
        // ends and the next starts just the next is active, and a word of zero length goes
        // straight from waiting to done.
        if (w.start > t) {
            s.state = -1;
            s.progress = 0;
        } else if (w.end <= t) {
            s.state = 1;
            s.progress = 1;
        } else {
            s.state = 0;
            // The lower bound keeps the division finite for extremely short words.
            s.progress = (t - w.start) / std::max(w.end - w.start, 0.001);
        }
        s.graphemes = detail::grapheme_starts(without_leading_feed(w.text)).size();
        s.emphasis = is_emphasis_word(w.text);
        out.push_back(s);
    }
    return out;
}

}  // namespace kavro_text::captions::anims

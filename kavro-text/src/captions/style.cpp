/*
 * Converts caption style choices between three forms: loose JSON, the checked CaptionStyle whose
 * members may be unset, and the caption template that carries the resulting look. JSON enters
 * through sanitize_caption_style and leaves through to_value under the same keys.
 * apply_caption_style lays a style over a copy of a template, while template_sections goes the
 * other way and describes a template's text as option values. Options hold whole numbers such as 0
 * to 100 and templates hold fractions, so the factors in fold_effects and template_sections must
 * stay inverses of each other.
 */
#include "kavro_text/captions/style.h"

#include "kavro_core/caption_settings.h"

#include "kavro_text/captions/checks.h"
#include "kavro_text/captions/settings.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kavro_text::captions::style {
namespace {

namespace js = boost::json;
using kavro_core::json::num;
using kavro_core::json::Object;
using kavro_core::json::Value;
using namespace types;

// Halves go up for negative numbers too: -2.5 gives -2, where std::round would give -3.
double whole(double x) { return std::floor(x + 0.5); }

// A finite number clamped into [lo, hi] (the lower bound first) and made whole; nothing for anything else.
std::optional<double> whole_in(const Object& o, std::string_view key, double lo, double hi) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_number()) return std::nullopt;
    const double x = v->to_number<double>();
    // An infinite value is refused here instead of being clamped to a bound, and NaN must not
    // reach the min and max below.
    if (!std::isfinite(x)) return std::nullopt;
    // Clamping comes before rounding; since the callers pass whole bounds, the result cannot leave
    // the range. With bounds 0 and 100, 12.5 gives 13 and 140.2 gives 100.
    return whole(std::min(std::max(x, lo), hi));
}

// Numbers and strings are not converted: 1 or "true" counts as unset, which is different from
// false.
std::optional<bool> flag(const Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_bool()) return std::nullopt;
    return v->get_bool();
}

// The match is exact and case-sensitive, so "Upper" is dropped when the list holds "upper".
template <std::size_t N>
std::optional<std::string> one_of(const Object& o, std::string_view key, const std::array<std::string_view, N>& ok) {
    const auto* v = o.if_contains(key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    const std::string_view s = v->get_string();
    if (std::find(ok.begin(), ok.end(), s) == ok.end()) return std::nullopt;
    return std::string(s);
}

// Reads an option's numbers, each into its range; fails when any is missing or not a finite number.
struct Reader {
    // Held by reference, so a Reader must not outlive the object it reads.
    const Object& o;
    bool ok = true;
    double operator()(std::string_view key, double lo, double hi) {
        const auto v = whole_in(o, key, lo, hi);
        // Once false, this stays false, so one check after the last read covers the whole option.
        ok = ok && v.has_value();
        // The 0 only fills the slot of a failed read; callers test ok and discard the option in
        // that case.
        return v.value_or(0);
    }
};

// Returns null unless the key holds an object with a boolean "on". That check is what lets the
// readers below dereference flag(*s, "on") without testing it again. The pointer refers into the
// given object.
const Object* option_object(const Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    const auto* opt = v != nullptr ? v->if_object() : nullptr;
    if (opt == nullptr || !flag(*opt, "on")) return nullptr;
    return opt;
}

// An option is kept whole or dropped whole: a bad colour or width makes the stroke unset. One with
// "on" set to false still needs valid values, and keeps them for when it is switched on again.
std::optional<StrokeOption> stroke_of(const Object& o) {
    const auto* s = option_object(o, "stroke");
    const auto c = s != nullptr ? color(*s) : std::nullopt;
    if (!c) return std::nullopt;
    Reader n{*s};
    StrokeOption out{*flag(*s, "on"), *c, n("width", 0, 100)};
    // The braces above have run all their reads by now, so n.ok speaks for every number in the
    // option.
    return n.ok ? std::optional(out) : std::nullopt;
}

std::optional<BackgroundOption> background_of(const Object& o) {
    const auto* s = option_object(o, "background");
    const auto c = s != nullptr ? color(*s) : std::nullopt;
    // The null test is repeated for each part because option_object may have found nothing; a
    // missing mode then fails the check below along with the colour.
    const auto mode = s != nullptr ? one_of(*s, "mode", std::array<std::string_view, 2>{"box", "line"}) : std::nullopt;
    if (!c || !mode) return std::nullopt;
    Reader n{*s};
    BackgroundOption out{*flag(*s, "on"),
                         *mode,
                         *c,
                         n("opacity", 0, 100),
                         n("radius", 0, 100),
                         n("height", 0, 100),
                         n("width", 0, 100),
                         n("offsetX", -100, 100),
                         n("offsetY", -100, 100)};
    return n.ok ? std::optional(out) : std::nullopt;
}

std::optional<GlowOption> glow_of(const Object& o) {
    const auto* s = option_object(o, "glow");
    const auto c = s != nullptr ? color(*s) : std::nullopt;
    if (!c) return std::nullopt;
    Reader n{*s};
    GlowOption out{*flag(*s, "on"),        *c, n("intensity", 0, 100), n("range", 0, 100), n("offsetX", -100, 100),
                   n("offsetY", -100, 100)};
    return n.ok ? std::optional(out) : std::nullopt;
}

std::optional<ShadowOption> shadow_of(const Object& o) {
    const auto* s = option_object(o, "shadow");
    const auto c = s != nullptr ? color(*s) : std::nullopt;
    if (!c) return std::nullopt;
    Reader n{*s};
    ShadowOption out{*flag(*s, "on"),      *c, n("opacity", 0, 100), n("blur", 0, 100), n("distance", 0, 100),
                     n("angle", -180, 180)};
    return n.ok ? std::optional(out) : std::nullopt;
}

std::optional<CurveOption> curve_of(const Object& o) {
    const auto* s = option_object(o, "curve");
    // A curve has no colour, so the null test has to stand on its own here.
    if (s == nullptr) return std::nullopt;
    Reader n{*s};
    CurveOption out{*flag(*s, "on"), n("amount", -100, 100)};
    return n.ok ? std::optional(out) : std::nullopt;
}

// The writers below use the key names that the readers above look up; renaming a key on one side
// alone would lose the value on the next load.
Object stroke_value(const StrokeOption& s) { return {{"on", s.on}, {"color", s.color}, {"width", num(s.width)}}; }
Object background_value(const BackgroundOption& b) {
    return {{"on", b.on},
            {"mode", b.mode},
            {"color", b.color},
            {"opacity", num(b.opacity)},
            {"radius", num(b.radius)},
            {"height", num(b.height)},
            {"width", num(b.width)},
            {"offsetX", num(b.offset_x)},
            {"offsetY", num(b.offset_y)}};
}
Object glow_value(const GlowOption& g) {
    return {{"on", g.on},
            {"color", g.color},
            {"intensity", num(g.intensity)},
            {"range", num(g.range)},
            {"offsetX", num(g.offset_x)},
            {"offsetY", num(g.offset_y)}};
}
Object shadow_value(const ShadowOption& s) {
    return {{"on", s.on},
            {"color", s.color},
            {"opacity", num(s.opacity)},
            {"blur", num(s.blur)},
            {"distance", num(s.distance)},
            {"angle", num(s.angle)}};
}
Object curve_value(const CurveOption& c) { return {{"on", c.on}, {"amount", num(c.amount)}}; }

// Each of the first four effects has three cases: unset leaves the template's own effect alone,
// set but off removes it, and set and on replaces it entirely.
void fold_effects(CaptionTextStyle& t, const CaptionStyle& s) {
    if (const auto& k = s.stroke) {
        // A width of 40 becomes 40 / 500 = 0.08 em, and the full 100 becomes 0.2 em.
        t.stroke = k->on ? std::optional(TextStroke{k->color, k->width / 500}) : std::nullopt;
    }
    if (const auto& b = s.background) {
        // Width and height become the side and top padding: 14 gives 0.14 em. The radius is scaled
        // further, so 20 gives 0.2 * 0.6 = 0.12 em.
        t.background =
            b->on ? std::optional(TextBackground{b->color, b->opacity / 100, b->width / 100, b->height / 100,
                                                 b->radius / 100 * 0.6, b->mode, b->offset_x / 100, b->offset_y / 100})
                  : std::nullopt;
    }
    if (const auto& g = s.glow) {
        // The range becomes the blur: 40 gives 0.4 * 0.6 = 0.24 em.
        t.glow = g->on ? std::optional(TextGlow{g->color, g->intensity / 100, g->range / 100 * 0.6, g->offset_x / 100,
                                                g->offset_y / 100})
                       : std::nullopt;
    }
    if (const auto& h = s.shadow) {
        const double d = h->distance / 100;
        // Degrees to radians. The y offset is negated below, so distance 5 at angle -45 gives
        // about 0.035 em in both x and y, both positive.
        const double a = h->angle * std::numbers::pi / 180;
        t.shadow = h->on ? std::optional(
                               TextShadow{h->color, h->opacity / 100, d * std::cos(a), -d * std::sin(a), h->blur / 200})
                         : std::nullopt;
    }
    // A curved line and a box behind it do not go together: the box wins.
    if (s.curve && s.curve->on && !t.background) {
        t.curve = s.curve->amount / 100;
    } else {
        t.curve.reset();
    }
}

}  // namespace

Object CaptionStyle::to_value() const {
    Object o;
    // Unset members get no key at all, so reading the object back leaves them unset instead of
    // giving them a default.
    auto put = [&](std::string_view key, const auto& member, auto write) {
        if (member) o[key] = write(*member);
    };
    // Booleans and strings are wrapped as they are; the numeric members go through num instead.
    auto same = [](const auto& v) { return Value(v); };
    put("bold", bold, same);
    put("italic", italic, same);
    put("underline", underline, same);
    put("case", letter_case, same);
    put("charSpacing", char_spacing, num);
    put("lineSpacing", line_spacing, num);
    put("align", align, same);
    put("rotation", rotation, num);
    put("opacity", opacity, num);
    put("stroke", stroke, stroke_value);
    put("background", background, background_value);
    put("glow", glow, glow_value);
    put("shadow", shadow, shadow_value);
    put("curve", curve, curve_value);
    return o;
}

std::optional<std::string> color(const Object& option) {
    const auto* v = kavro_core::caption_settings::option_color(option);
    // The get_string below needs a string value, so is_caption_color has to refuse values of other
    // kinds.
    if (v == nullptr || !checks::is_caption_color(*v)) return std::nullopt;
    return std::string(v->get_string());
}

// Only a value that is not an object fails. Each member is judged on its own, so one bad entry is
// dropped while the rest survive, and an empty object gives a style with nothing set.
std::optional<CaptionStyle> sanitize_caption_style(const Value& value) {
    const auto* o = value.if_object();
    if (o == nullptr) return std::nullopt;
    CaptionStyle s;
    s.bold = flag(*o, "bold");
    s.italic = flag(*o, "italic");
    s.underline = flag(*o, "underline");
    s.letter_case = one_of(*o, "case", std::array<std::string_view, 4>{"upper", "lower", "title", "none"});
    // Out-of-range numbers are pulled in, not dropped: 250 is stored as 100.
    s.char_spacing = whole_in(*o, "charSpacing", -20, 100);
    s.line_spacing = whole_in(*o, "lineSpacing", -50, 100);
    s.align = one_of(*o, "align", std::array<std::string_view, 3>{"left", "center", "right"});
    s.rotation = whole_in(*o, "rotation", -180, 180);
    s.opacity = whole_in(*o, "opacity", 0, 100);
    s.stroke = stroke_of(*o);
    s.background = background_of(*o);
    s.glow = glow_of(*o);
    s.shadow = shadow_of(*o);
    s.curve = curve_of(*o);
    return s;
}

CaptionTemplate apply_caption_style(const CaptionTemplate& look, const CaptionStyle& s) {
    CaptionTemplate out = look;
    CaptionTextStyle& t = out.text;
    if (s.letter_case) t.letter_case = *s.letter_case;
    // The two spacings are added to the template's own values, while the other settings replace
    // theirs. A charSpacing of 20 adds 0.2 em.
    if (s.char_spacing) t.letter_spacing_em = look.text.letter_spacing_em + *s.char_spacing / 100;
    // With a template line height of 1.15, a setting of -50 gives 0.65.
    if (s.line_spacing) t.line_height = look.text.line_height + *s.line_spacing / 100;
    if (s.align) t.align = s.align;
    if (s.bold) t.bold = s.bold;
    if (s.italic) t.italic = s.italic;
    if (s.underline) t.underline = s.underline;
    if (s.rotation) t.rotation = s.rotation;
    if (s.opacity) t.opacity = *s.opacity / 100;
    fold_effects(t, s);
    return out;
}

Sections template_sections(const CaptionTextStyle& text) {
    Sections s;
    // Undoes the division in fold_effects: 0.08 em gives 40. Rounding hides the small
    // floating-point error of the round trip. Without a stroke, the option is off but still
    // carries usable values.
    s.stroke = text.stroke ? StrokeOption{true, text.stroke->color, whole(text.stroke->width_em * 500)}
                           : StrokeOption{false, "#000000", 40};
    // The 0.6 in the radius is divided out again, so 0.12 em gives 20. A template that names no
    // mode counts as "line".
    if (const auto& b = text.background) {
        s.background = BackgroundOption{true,
                                        b->mode.value_or("line"),
                                        b->color,
                                        whole(b->opacity * 100),
                                        whole(b->radius_em / 0.6 * 100),
                                        whole(b->pad_y_em * 100),
                                        whole(b->pad_x_em * 100),
                                        whole(b->offset_x_em.value_or(0) * 100),
                                        whole(b->offset_y_em.value_or(0) * 100)};
    } else {
        s.background = BackgroundOption{false, "line", "#000000", 100, 0, 14, 14, 0, 0};
    }
    s.glow = GlowOption{false, "#FFFFFF", 60, 40, 0, 0};
    // Distance and angle are rebuilt from the offsets, with y negated back: 0.035 in both gives
    // distance 5 and angle -45. A shadow with no offset has no angle left to recover.
    if (const auto& h = text.shadow) {
        s.shadow = ShadowOption{true,
                                h->color,
                                whole(h->opacity * 100),
                                whole(h->blur_em * 200),
                                whole(std::hypot(h->offset_x_em, h->offset_y_em) * 100),
                                whole(std::atan2(-h->offset_y_em, h->offset_x_em) * 180 / std::numbers::pi)};
    } else {
        s.shadow = ShadowOption{false, "#000000", 90, 15, 5, -45};
    }
    s.curve = CurveOption{false, 30};
    return s;
}

}  // namespace kavro_text::captions::style

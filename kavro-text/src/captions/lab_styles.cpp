#include "kavro_text/captions/lab_styles.h"

#include "kavro_core/library/captions.h"
#include "kavro_core/pattern.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/checks.h"

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kavro_text::captions::lab_styles {
namespace {

namespace js = boost::json;
using kavro_core::pattern::Pattern;
using namespace types;

enum class Kind : std::uint8_t { Flag, Number, Choice, Family, Colour };

// One property of a style: its default and what a style may set it to.
struct Prop {
    std::string_view key;
    Kind kind;
    double number = 0;  // Number: the default; Flag: 1 for true
    std::string_view text{};
    double lo = 0, hi = 0;
    std::array<std::string_view, 3> choices{};
};

constexpr std::array<Prop, 34> PROPS{{
    {"fontFamily", Kind::Family, 0, "Montserrat"},
    {"fontSize", Kind::Number, 80, {}, 8, 400},
    {"fontWeight", Kind::Number, 800, {}, 100, 900},
    {"italic", Kind::Flag, 0},
    {"textTransform", Kind::Choice, 0, "none", 0, 0, {"none", "uppercase", "lowercase"}},
    {"letterSpacing", Kind::Number, 0, {}, -0.5, 2},
    {"lineHeight", Kind::Number, 1.15, {}, 0.5, 4},
    {"textAlign", Kind::Choice, 0, "center", 0, 0, {"left", "center", "right"}},
    {"textColor", Kind::Colour, 0, "#FFFFFF"},
    {"opacity", Kind::Number, 1, {}, 0, 1},
    {"strokeColor", Kind::Colour, 0, "#000000"},
    {"strokeWidth", Kind::Number, 0, {}, 0, 40},
    {"glow", Kind::Number, 0, {}, 0, 3},
    {"blur", Kind::Number, 0, {}, 0, 40},
    {"background", Kind::Flag, 0},
    {"backgroundMode", Kind::Choice, 0, "box", 0, 0, {"box", "lines", {}}},
    {"backgroundColor", Kind::Colour, 0, "#000000"},
    {"backgroundOpacity", Kind::Number, 0.7, {}, 0, 1},
    {"backgroundRadius", Kind::Number, 18, {}, 0, 200},
    {"backgroundPaddingX", Kind::Number, 28, {}, 0, 300},
    {"backgroundPaddingY", Kind::Number, 14, {}, 0, 300},
    {"backgroundShadow", Kind::Flag, 0},
    {"x", Kind::Number, 0.5, {}, 0, 1},
    {"y", Kind::Number, 0.78, {}, 0, 1},
    {"boxWidth", Kind::Number, 0.8, {}, 0.1, 1},
    {"rotation", Kind::Number, 0, {}, -180, 180},
    {"safeArea", Kind::Flag, 1},
    {"activeColor", Kind::Colour, 0, "#FFFFFF"},
    {"inactiveColor", Kind::Colour, 0, "#FFFFFF"},
    {"highlightBackground", Kind::Colour, 0, "#FF3B5C"},
    {"highlightPadding", Kind::Number, 10, {}, 0, 200},
    {"highlightRadius", Kind::Number, 14, {}, 0, 200},
    {"highlightTiming", Kind::Number, 0.12, {}, 0, 3},
    {"emphasisScale", Kind::Number, 1.15, {}, 0.5, 3},
}};

constexpr std::array<std::string_view, 8> LOOKS{"glow",     "word",      "frame",     "aesthetic",
                                                "monoline", "multiline", "highlight", "basic"};

// Texts longer than this (UTF-16 code units) never replace a default.
constexpr std::size_t MAX_TEXT = 63;

const Pattern& colour_pattern() {
    static const Pattern p(R"((?i)^(#[0-9a-f]{3,8}|rgba?\([\d.\s,%]+\)|[a-z]{3,20})$)");
    return p;
}
const Pattern& short_hex() {
    static const Pattern p(R"((?i)^#([0-9a-f])([0-9a-f])([0-9a-f])$)");
    return p;
}
const Pattern& long_hex() {
    static const Pattern p(R"((?i)^#[0-9a-f]{6}$)");
    return p;
}
const Pattern& rgb_pattern() {
    static const Pattern p(R"((?i)^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$)");
    return p;
}

// The trimmed colour text, when it is one a style may use.
std::optional<std::string> colour(const js::value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    const std::string_view t = kavro_core::text::trim_white_or_bom(v->get_string());
    if (!colour_pattern().find(t)) return std::nullopt;
    return std::string(t);
}

js::value default_of(const Prop& p) {
    switch (p.kind) {
        case Kind::Flag:
            return js::value(p.number != 0);
        case Kind::Number:
            if (p.number == std::floor(p.number)) return js::value(static_cast<std::int64_t>(p.number));
            return js::value(p.number);
        default:
            return js::value(js::string_view(p.text.data(), p.text.size()));
    }
}

// The value a style's `v` gives property `p`, or nothing to keep the default.
std::optional<js::value> cleaned(const Prop& p, const js::value& v) {
    switch (p.kind) {
        case Kind::Flag:
            if (v.is_bool()) return v;
            return std::nullopt;
        case Kind::Number: {
            if (!v.is_number()) return std::nullopt;
            const double f = v.to_number<double>();
            if (!std::isfinite(f)) return std::nullopt;
            return js::value(std::min(std::max(f, p.lo), p.hi));
        }
        default:
            break;
    }
    if (!v.is_string()) return std::nullopt;
    const std::string_view s = v.get_string();
    if (kavro_core::text::utf16_length(s) > MAX_TEXT) return std::nullopt;
    if (p.kind == Kind::Choice) {
        if (std::find(p.choices.begin(), p.choices.end(), s) != p.choices.end() && !s.empty()) return v;
        return std::nullopt;
    }
    if (p.kind == Kind::Family) return kavro_core::text::is_font_family_name(s) ? v : default_of(p);
    if (auto c = colour(&v)) return js::value(*c);
    return std::nullopt;
}

void add_extras(const js::object& style, const kavro_core::library::captions::LabStyleParts& parts, js::object& props) {
    for (const char* key : {"gradientTo", "glowColor"})
        if (auto c = colour(style.if_contains(key))) props[key] = *c;
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> DEFAULTS{
        {{"defaultIn", "in"}, {"defaultOut", "out"}, {"defaultLoop", "loop"}, {"defaultWord", "word"}}};
    for (const auto& [key, slot] : DEFAULTS) {
        const auto* v = style.if_contains(key);
        if (v == nullptr || !v->is_string()) continue;
        if (const auto s = checks::caption_anim_slot_of(v->get_string()); s && s->slot == slot) props[key] = *v;
    }
    const auto* so = parts.shadow;
    const auto c = so != nullptr ? colour(parts.shadow_color) : std::nullopt;
    if (!c) return;
    auto number = [&](std::string_view key, double lo, double hi) {
        const auto* v = so->if_contains(key);
        const double n = v != nullptr && v->is_number() ? v->to_number<double>() : 0;
        return std::min(std::max(std::isnan(n) ? 0.0 : n, lo), hi);
    };
    props["shadow"] = js::object{
        {"color", *c}, {"blur", number("blur", 0, 100)}, {"x", number("x", -100, 100)}, {"y", number("y", -100, 100)}};
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A number of an rgb() text as a script engine reads it: the whole text or nothing.
std::optional<double> number_of(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

js::object base() {
    js::object o;
    for (const Prop& p : PROPS) o[p.key] = default_of(p);
    return o;
}

std::optional<LabStyle> sanitize_lab_style(const js::value& style, std::string_view id, std::string_view name,
                                           std::string_view family) {
    const auto* so = style.if_object();
    if (so == nullptr) return std::nullopt;
    LabStyle out;
    out.props = base();
    for (const Prop& p : PROPS) {
        const auto* v = so->if_contains(p.key);
        if (v == nullptr) continue;
        if (auto c = cleaned(p, *v)) out.props[p.key] = std::move(*c);
    }
    const auto parts = kavro_core::library::captions::lab_style_of(style);
    add_extras(*so, parts, out.props);
    if (parts.looks != nullptr) {
        for (const auto look : LOOKS) {
            const auto& a = *parts.looks;
            if (std::any_of(a.begin(), a.end(),
                            [&](const js::value& e) { return e.is_string() && e.get_string() == look; }))
                out.looks.emplace_back(look);
        }
    }
    if (parts.description) out.description = kavro_core::text::utf16_prefix(*parts.description, 200);
    out.id = std::string(id);
    out.name = std::string(name);
    out.family = std::string(family);
    return out;
}

std::pair<std::string, double> split_colour(std::string_view text) {
    const std::string_view t = kavro_core::text::trim_white_or_bom(text);
    if (const auto m = short_hex().find(t)) {
        std::string out = "#";
        for (std::size_t g = 0; g < 3; ++g) out.append(2, m->groups[g]->front());
        return {upper(std::move(out)), 1};
    }
    if (long_hex().find(t)) return {upper(std::string(t)), 1};
    if (const auto m = rgb_pattern().find(t)) {
        std::string out = "#";
        for (std::size_t g = 0; g < 3; ++g) {
            const auto n = number_of(*m->groups[g]);
            const int v = n ? static_cast<int>(std::floor(std::min(*n, 255.0) + 0.5)) : 255;
            constexpr std::string_view HEX = "0123456789abcdef";
            out.push_back(HEX[(v >> 4) & 15]);
            out.push_back(HEX[v & 15]);
        }
        double alpha = 1;
        if (m->groups[3])
            if (const auto a = number_of(*m->groups[3])) alpha = std::min(*a, 1.0);
        return {upper(std::move(out)), alpha};
    }
    return {std::string(t), 1};
}

}  // namespace kavro_text::captions::lab_styles

/*
 * Turns colour text into an Rgba of floats from 0 to 1, or nothing when the text is no colour it
 * knows. parse_color normalises the text and picks one route: a hash goes to hex, the rgb and hsl
 * forms go through numbers to their own rule, and a plain word is looked up in a table whose value
 * goes back through hex. Out-of-range channels are clamped rather than refused.
 * Canvas::set_fill_color and set_stroke_color keep the earlier style when nothing comes back.
 */
#include "kavro_text/canvas/color.h"

#include "detail/number.h"
#include "detail/unicode.h"
#include "kavro_core/look_num.h"
#include "kavro_core/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace kavro_text::canvas::color {
namespace {

float clamp01(float v) {
    // NaN stays NaN through std::clamp; a channel that is not a number counts as 0.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

using kavro_core::look_num::hex_digit;

// A missing fourth value means opaque. "50%" and "0.5" both give 0.5, and values after the fourth
// are ignored.
float alpha_of(const std::vector<Number>& n) {
    if (n.size() < 4) {
        return 1;
    }
    return clamp01(n[3].percent ? n[3].value / 100 : n[3].value);
}

// Each channel looks at its own percent flag, so the two notations may be mixed: "100%, 0, 51"
// gives 1, 0 and 0.2.
std::optional<Rgba> rgb_rule(std::string_view inner) {
    auto n = numbers(inner);
    if (n.size() < 3) {
        return std::nullopt;
    }
    auto channel = [&](std::size_t k) { return clamp01(n[k].percent ? n[k].value / 100 : n[k].value / 255); };
    return Rgba{channel(0), channel(1), channel(2), alpha_of(n)};
}

// One channel of the hue wheel, with t in turns. It climbs from m1 to m2 over the first sixth,
// stays at m2 up to a half, falls back by two thirds and rests at m1. hsl_rule passes a hue of 0
// to 1 shifted by at most a third, so a single wrap is enough.
float hue(float m1, float m2, float t) {
    if (t < 0) {
        t += 1;
    } else if (t > 1) {
        t -= 1;
    }
    if (6 * t < 1) {
        return m1 + (m2 - m1) * 6 * t;
    }
    if (2 * t < 1) {
        return m2;
    }
    if (3 * t < 2) {
        return m1 + (m2 - m1) * (2.0f / 3.0f - t) * 6;
    }
    return m1;
}

// "120, 100%, 50%" gives h = 1/3, m2 = 1 and m1 = 0, hence pure green. Saturation and lightness
// are divided by 100 with or without a percent sign.
std::optional<Rgba> hsl_rule(std::string_view inner) {
    auto n = numbers(inner);
    if (n.size() < 3) {
        return std::nullopt;
    }
    // fmod keeps the sign of its input, so a negative hue needs one turn added: -90 becomes 270,
    // then 0.75.
    float h = std::fmod(n[0].value, 360.0f);
    if (h < 0) {
        h += 360;
    }
    h /= 360;
    if (!std::isfinite(h)) {
        h = 0;  // an infinite hue has no angle; red is as good as any
    }
    float s = clamp01(n[1].value / 100);
    float l = clamp01(n[2].value / 100);
    float m2 = l <= 0.5f ? l * (s + 1) : l + s - l * s;
    float m1 = 2 * l - m2;
    return Rgba{hue(m1, m2, h + 1.0f / 3.0f), hue(m1, m2, h), hue(m1, m2, h - 1.0f / 3.0f), alpha_of(n)};
}

// Names must be lower case, since parse_color lowers the text before comparing. The scan is linear
// and does not depend on the order of entries.
constexpr std::array<std::pair<std::string_view, std::string_view>, 60> NAMED{{
    {"red", "#ff0000"},        {"tan", "#d2b48c"},        {"lime", "#00ff00"},        {"blue", "#0000ff"},
    {"cyan", "#00ffff"},       {"aqua", "#00ffff"},       {"gray", "#808080"},        {"grey", "#808080"},
    {"teal", "#008080"},       {"navy", "#000080"},       {"pink", "#ffc0cb"},        {"gold", "#ffd700"},
    {"plum", "#dda0dd"},       {"black", "#000000"},      {"white", "#ffffff"},       {"green", "#008000"},
    {"olive", "#808000"},      {"coral", "#ff7f50"},      {"khaki", "#f0e68c"},       {"beige", "#f5f5dc"},
    {"ivory", "#fffff0"},      {"brown", "#a52a2a"},      {"yellow", "#ffff00"},      {"silver", "#c0c0c0"},
    {"maroon", "#800000"},     {"purple", "#800080"},     {"orange", "#ffa500"},      {"tomato", "#ff6347"},
    {"violet", "#ee82ee"},     {"indigo", "#4b0082"},     {"salmon", "#fa8072"},      {"orchid", "#da70d6"},
    {"magenta", "#ff00ff"},    {"fuchsia", "#ff00ff"},    {"hotpink", "#ff69b4"},     {"crimson", "#dc143c"},
    {"darkred", "#8b0000"},    {"dimgray", "#696969"},    {"dimgrey", "#696969"},     {"skyblue", "#87ceeb"},
    {"deeppink", "#ff1493"},   {"darkblue", "#00008b"},   {"darkgray", "#a9a9a9"},    {"darkgrey", "#a9a9a9"},
    {"lavender", "#e6e6fa"},   {"orangered", "#ff4500"},  {"darkgreen", "#006400"},   {"lightgray", "#d3d3d3"},
    {"lightgrey", "#d3d3d3"},  {"royalblue", "#4169e1"},  {"limegreen", "#32cd32"},   {"turquoise", "#40e0d0"},
    {"chocolate", "#d2691e"},  {"slategray", "#708090"},  {"slategrey", "#708090"},   {"whitesmoke", "#f5f5f5"},
    {"dodgerblue", "#1e90ff"}, {"chartreuse", "#7fff00"}, {"deepskyblue", "#00bfff"}, {"springgreen", "#00ff7f"},
}};

}  // namespace

std::optional<Rgba> hex(std::string_view t) {
    if (!t.starts_with('#') || (t.size() != 4 && t.size() != 5 && t.size() != 7 && t.size() != 9)) {
        return std::nullopt;
    }
    std::string_view d = t.substr(1);
    // Checking every digit first means the conversions below never work with the negative result
    // for a bad one.
    for (char c : d) {
        if (hex_digit(c) < 0) {
            return std::nullopt;
        }
    }
    // Alpha starts at 255, so the three- and six-digit forms come out opaque.
    std::array<int, 4> ch{0, 0, 0, 255};
    if (d.size() <= 4) {
        for (std::size_t i = 0; i < d.size(); ++i) {
            // Times 17 repeats the digit: 8 becomes 0x88, which is 136, and f becomes 255.
            ch[i] = hex_digit(d[i]) * 17;
        }
    } else {
        for (std::size_t i = 0; i < d.size() / 2; ++i) {
            ch[i] = hex_digit(d[2 * i]) * 16 + hex_digit(d[2 * i + 1]);
        }
    }
    return Rgba{ch[0] / 255.0f, ch[1] / 255.0f, ch[2] / 255.0f, ch[3] / 255.0f};
}

// Commas, slashes and white space all separate alike, so "255 0 0 / 50%" gives 255, 0, 0 and 50
// marked as percent. A piece that read_float refuses is left out, and the later ones move up a
// place.
std::vector<Number> numbers(std::string_view inner) {
    std::vector<Number> out;
    std::size_t at = 0;
    while (at < inner.size()) {
        // Find the end of this piece: a comma, a slash or any white-space character.
        std::size_t end = at;
        // The piece stops at end, while next lies past the separator, which may be several bytes
        // long.
        std::size_t next = at;
        while (end < inner.size()) {
            auto d = detail::decode(inner, end);
            if (d.c == ',' || d.c == '/' || detail::is_white_space(d.c)) {
                next = d.next;
                break;
            }
            end = d.next;
            next = end;
        }
        std::string_view piece = inner.substr(at, end - at);
        at = next;
        if (piece.empty()) {
            continue;
        }
        // Noted before the signs are stripped, as read_float gets the bare number.
        bool percent = piece.ends_with('%');
        while (piece.ends_with('%')) {
            piece.remove_suffix(1);
        }
        while (piece.ends_with("deg")) {
            piece.remove_suffix(3);
        }
        if (auto v = detail::read_float(piece)) {
            out.push_back({*v, percent});
        }
    }
    return out;
}

std::optional<Rgba> parse_color(std::string_view text) {
    std::string t(kavro_core::text::trim(text));
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // s, and whatever inner cuts from it, are views into t, so none of them may outlive this call.
    std::string_view s = t;
    if (s.starts_with('#')) {
        return hex(s);
    }
    auto inner = [&](std::string_view open) -> std::optional<std::string_view> {
        if (s.starts_with(open) && s.ends_with(')') && s.size() > open.size()) {
            return s.substr(open.size(), s.size() - open.size() - 1);
        }
        return std::nullopt;
    };
    // Both spellings share a rule, so alpha is optional in either. Once a prefix and closing
    // bracket match, the rule's answer is final, even when it is nothing.
    for (std::string_view open : {std::string_view("rgba("), std::string_view("rgb(")}) {
        if (auto in = inner(open)) {
            return rgb_rule(*in);
        }
    }
    for (std::string_view open : {std::string_view("hsla("), std::string_view("hsl(")}) {
        if (auto in = inner(open)) {
            return hsl_rule(*in);
        }
    }
    if (s == "transparent") {
        return Rgba{0, 0, 0, 0};
    }
    for (const auto& [name, value] : NAMED) {
        if (name == s) {
            return hex(value);
        }
    }
    return std::nullopt;
}

}  // namespace kavro_text::canvas::color

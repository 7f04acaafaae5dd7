#include "captions/css.h"

#include "kavro_core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kavro_text::captions::css {
namespace {

using canvas::color::Rgba;

// CSS white space: spaces, tabs and line breaks.
using kavro_core::text::trim_space_tab_newline;

// The pieces of `s` between `sep` characters outside parentheses.
std::vector<std::string_view> split_top(std::string_view s, bool at_space) {
    std::vector<std::string_view> out;
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ',';
        if (c == '(') ++depth;
        if (c == ')') --depth;
        const bool cut = i == s.size() || (depth == 0 && (at_space ? (c == ' ' || c == '\t') : c == ','));
        if (!cut) continue;
        if (const auto piece = trim_space_tab_newline(s.substr(from, i - from)); !piece.empty()) out.push_back(piece);
        from = i + 1;
    }
    return out;
}

// The text between "name(" and the closing ")", or nothing.
std::optional<std::string_view> inside(std::string_view s, std::string_view name) {
    s = trim_space_tab_newline(s);
    if (s.size() < name.size() + 2 || !s.starts_with(name) || s[name.size()] != '(' || s.back() != ')')
        return std::nullopt;
    return s.substr(name.size() + 1, s.size() - name.size() - 2);
}

std::optional<double> number_of(std::string_view s) {
    double v = 0;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The number a text begins with ("12" of "12px", "-.5" of "-.5em"): its text, empty when there is none.
std::string_view leading_number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) != 0) ++i;
    const bool whole = i > digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const std::size_t frac = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) != 0) ++i;
        if (!whole && i == frac) return {};
    } else if (!whole) {
        return {};
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) != 0) ++j;
        if (j > exp) i = j;
    }
    return s.substr(0, i);
}

// A length in pixels: em (and rem, which counts as em) of the font size, percent of `base`, else the number itself
// (pixels, no unit or a unit not known here). None when the text does not begin with a number.
std::optional<double> length_of(std::string_view s, double em, double base) {
    s = trim_space_tab_newline(s);
    std::string_view num = leading_number(s);
    if (num.empty()) return std::nullopt;
    if (num.ends_with('.')) num.remove_suffix(1);
    const auto v = number_of(num);
    if (!v) return std::nullopt;
    if (s.ends_with("em")) return *v * em;
    if (s.ends_with('%')) return *v / 100 * base;
    return v;
}

// A shadow's length: digits and points, optionally after a minus sign, in em, px or no unit.
bool is_shadow_length(std::string_view s) {
    if (s.ends_with("em") || s.ends_with("px")) s.remove_suffix(2);
    if (s.starts_with('-')) s.remove_prefix(1);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.';
    });
}

// A colour and its optional percent, as in a gradient stop or a colour mix ("#000 40%").
struct Stop {
    std::string_view color;
    std::optional<double> pct;
};
Stop stop_of(std::string_view s) {
    const auto parts = split_top(s, true);
    if (parts.size() >= 2 && parts.back().ends_with('%')) {
        if (const auto v = number_of(parts.back().substr(0, parts.back().size() - 1)))
            return {trim_space_tab_newline(s.substr(0, static_cast<std::size_t>(parts.back().data() - s.data()))), *v};
    }
    return {trim_space_tab_newline(s), std::nullopt};
}

}  // namespace

std::optional<Rgba> color_of(std::string_view text, const Vars& vars) {
    text = trim_space_tab_newline(text);
    if (text == "var(--cap-active)") return canvas::color::parse_color(vars.active);
    if (text == "var(--cap-text)") return canvas::color::parse_color(vars.text);
    if (text == "currentColor" || text == "currentcolor") return canvas::color::parse_color(vars.current);
    if (const auto mix = inside(text, "color-mix")) {
        const auto args = split_top(*mix, false);
        if (args.size() != 3 || args[0] != "in srgb") return std::nullopt;
        const Stop a = stop_of(args[1]), b = stop_of(args[2]);
        auto ca = color_of(a.color, vars), cb = color_of(b.color, vars);
        if (!ca || !cb) return std::nullopt;
        const double wa = a.pct   ? std::clamp(*a.pct / 100, 0.0, 1.0)
                          : b.pct ? 1 - std::clamp(*b.pct / 100, 0.0, 1.0)
                                  : 0.5;
        const auto wb = static_cast<float>(1 - wa), wf = static_cast<float>(wa);
        // Mixed with premultiplied channels, as CSS mixes colours with alpha.
        const float alpha = ca->a * wf + cb->a * wb;
        if (!(alpha > 0)) return Rgba{ca->r, ca->g, ca->b, 0};
        auto mixc = [&](float x, float y) { return (x * ca->a * wf + y * cb->a * wb) / alpha; };
        return Rgba{mixc(ca->r, cb->r), mixc(ca->g, cb->g), mixc(ca->b, cb->b), alpha};
    }
    return canvas::color::parse_color(text);
}

std::string color_text(const Rgba& c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255)); };
    return fmt::format("rgba({},{},{},{})", byte(c.r), byte(c.g), byte(c.b), std::clamp(c.a, 0.0F, 1.0F));
}

std::vector<Shadow> shadows_of(std::string_view text, const Vars& vars, double em) {
    std::vector<Shadow> out;
    const double px = em > 0 && std::isfinite(em) ? 1 / em : 0;  // em per pixel
    for (const auto one : split_top(text, false)) {
        // Lengths (em, px or a bare number of pixels) in order; any other item is the colour, the last one winning.
        std::vector<double> lengths;
        std::string_view color = "currentColor";
        for (const auto p : split_top(one, true)) {
            if (!is_shadow_length(p)) {
                color = p;
                continue;
            }
            const auto v = length_of(p, 1, 0);
            lengths.push_back(v ? (p.ends_with("em") ? *v : *v * px) : 0);
        }
        const auto c = color_of(color, vars);
        if (!c) continue;
        lengths.resize(std::max<std::size_t>(lengths.size(), 3), 0);
        out.push_back({lengths[0], lengths[1], lengths[2], *c});
    }
    return out;
}

std::optional<Clip> clip_of(std::string_view text, double left, double top, double width, double height, double em) {
    // A length that does not start with a number counts as 0, as everywhere else in these styles.
    const auto at = [em](std::string_view v, double base) { return length_of(v, em, base).value_or(0); };
    if (const auto in = inside(text, "inset")) {
        const auto parts = split_top(*in, true);
        if (parts.size() > 4) return std::nullopt;
        std::vector<std::string_view> v(parts.begin(), parts.end());
        if (v.empty()) v = {"0"};
        if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
        if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
        if (v.size() == 3) v = {v[0], v[1], v[2], v[1]};
        const double t = at(v[0], height), r = at(v[1], width), b = at(v[2], height), l = at(v[3], width);
        // Insets that pass each other leave nothing: an inverted rectangle would clip to itself, not to nothing.
        const double x0 = left + l, x1 = std::max(left + width - r, x0);
        const double y0 = top + t, y1 = std::max(top + height - b, y0);
        return Clip{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    }
    if (const auto in = inside(text, "polygon")) {
        // Each point is its first two items (a missing one is 0). Fewer than three points still make a path, one
        // with no inside, so the thing clipped to it is not drawn; no points at all leave the clip as it was.
        Clip c;
        for (const auto pt : split_top(*in, false)) {
            const auto xy = split_top(pt, true);
            const std::string_view x = xy.empty() ? "0" : xy[0], y = xy.size() < 2 ? "0" : xy[1];
            c.points.emplace_back(left + at(x, width), top + at(y, height));
        }
        if (c.points.empty()) return std::nullopt;
        return c;
    }
    return std::nullopt;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_number_char(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The number of a percentage written as "…<space>NN.N%" ending at `pct` (the index of its "%"): where the number
// (with an optional minus sign) begins, or nothing when no white space stands before it.
std::optional<std::size_t> percent_start(std::string_view s, std::size_t pct, bool signed_number) {
    std::size_t b = pct;
    while (b > 0 && is_number_char(s[b - 1])) --b;
    if (b == pct) return std::nullopt;
    if (signed_number && b > 0 && s[b - 1] == '-') --b;
    if (b == 0 || !is_space(s[b - 1])) return std::nullopt;
    return b;
}

}  // namespace

MaskStop mask_stop(std::string_view text) {
    MaskStop out;
    std::string_view color = trim_space_tab_newline(text);
    // A place: white space, a number and "%" at the end.
    if (const std::string_view body = color; body.ends_with('%')) {
        const std::size_t pct = body.size() - 1;
        if (const auto from = percent_start(body, pct, true)) {
            if (const auto v = number_of(body.substr(*from, pct - *from))) out.at = *v / 100;
            color = trim_space_tab_newline(body.substr(0, *from - 1));
        }
    }
    const std::string low = lower(color);
    const bool mix = low.find("color-mix") != std::string::npos;
    if (!mix) {
        out.alpha = low.ends_with("transparent") ? 0 : 1;
        return out;
    }
    // A mix is as opaque as its first share: white space, a number, "%", then a comma.
    for (std::size_t p = color.find('%'); p != std::string_view::npos; p = color.find('%', p + 1)) {
        const auto from = percent_start(color, p, false);
        std::size_t after = p + 1;
        while (after < color.size() && is_space(color[after])) ++after;
        if (!from || after >= color.size() || color[after] != ',') continue;
        const auto v = number_of(color.substr(*from, p - *from));
        // A share that does not read leaves the stop transparent.
        out.alpha = v ? *v / 100 : 0;
        return out;
    }
    return out;
}

std::optional<Gradient> mask_gradient(std::string_view text, double left, double top, double width, double height) {
    const auto in = inside(text, "linear-gradient");
    if (!in) return std::nullopt;
    auto parts = split_top(*in, false);
    Gradient g{0, top, 0, top + height, {}};
    if (!parts.empty() && parts.front().size() > 2 && parts.front().starts_with("to") && is_space(parts.front()[2])) {
        const auto d = trim_space_tab_newline(parts.front().substr(2));
        if (d == "top")
            g = {0, top + height, 0, top, {}};
        else if (d == "left")
            g = {left + width, 0, left, 0, {}};
        else if (d == "right")
            g = {left, 0, left + width, 0, {}};
        parts.erase(parts.begin());
    }
    if (parts.empty()) return std::nullopt;
    const std::size_t n = parts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const MaskStop s = mask_stop(parts[i]);
        const double at = s.at ? *s.at : n < 2 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
        const double alpha = std::isfinite(s.alpha) ? std::clamp(s.alpha, 0.0, 1.0) : 0;
        g.stops.emplace_back(static_cast<float>(std::clamp(at, 0.0, 1.0)), Rgba{0, 0, 0, static_cast<float>(alpha)});
    }
    return g;
}

}  // namespace kavro_text::captions::css

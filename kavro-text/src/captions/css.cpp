#include "captions/css.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kavro_text::captions::css {
namespace {

using canvas::color::Rgba;

std::string_view trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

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
        if (const auto piece = trim(s.substr(from, i - from)); !piece.empty()) out.push_back(piece);
        from = i + 1;
    }
    return out;
}

// The text between "name(" and the closing ")", or nothing.
std::optional<std::string_view> inside(std::string_view s, std::string_view name) {
    s = trim(s);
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

// A length in pixels: em of the font size, percent of `base`, pixels or a bare number.
std::optional<double> length_of(std::string_view s, double em, double base) {
    s = trim(s);
    if (s.ends_with("em")) {
        const auto v = number_of(s.substr(0, s.size() - 2));
        return v ? std::optional(*v * em) : std::nullopt;
    }
    if (s.ends_with('%')) {
        const auto v = number_of(s.substr(0, s.size() - 1));
        return v ? std::optional(*v / 100 * base) : std::nullopt;
    }
    if (s.ends_with("px")) return number_of(s.substr(0, s.size() - 2));
    return number_of(s);
}

bool looks_numeric(std::string_view s) {
    return !s.empty() && (std::isdigit(static_cast<unsigned char>(s.front())) != 0 || s.front() == '-' ||
                          s.front() == '+' || s.front() == '.');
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
            return {trim(s.substr(0, static_cast<std::size_t>(parts.back().data() - s.data()))), *v};
    }
    return {trim(s), std::nullopt};
}

}  // namespace

std::optional<Rgba> color_of(std::string_view text, const Vars& vars) {
    text = trim(text);
    if (text == "var(--cap-active)") return canvas::color::parse_color(vars.active);
    if (text == "var(--cap-text)") return canvas::color::parse_color(vars.text);
    if (text == "currentColor") return canvas::color::parse_color(vars.current);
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

std::vector<Shadow> shadows_of(std::string_view text, const Vars& vars) {
    std::vector<Shadow> out;
    for (const auto one : split_top(text, false)) {
        const auto parts = split_top(one, true);
        std::vector<double> lengths;
        std::string_view color;
        for (const auto p : parts) {
            if (looks_numeric(p) && lengths.size() < 3 && color.empty()) {
                const auto v = length_of(p, 1, 0);  // in em: the texts write em or a bare 0
                if (!v) break;
                lengths.push_back(*v);
            } else {
                color = trim(one.substr(static_cast<std::size_t>(p.data() - one.data())));
                break;
            }
        }
        const auto c = color_of(color.empty() ? "currentColor" : color, vars);
        if (lengths.size() < 2 || !c) continue;
        out.push_back({lengths[0], lengths[1], lengths.size() > 2 ? lengths[2] : 0, *c});
    }
    return out;
}

std::optional<Clip> clip_of(std::string_view text, double left, double top, double width, double height, double em) {
    if (const auto in = inside(text, "inset")) {
        const auto parts = split_top(*in, true);
        if (parts.empty() || parts.size() > 4) return std::nullopt;
        std::vector<std::string_view> v(parts.begin(), parts.end());
        if (v.size() == 1) v = {v[0], v[0], v[0], v[0]};
        if (v.size() == 2) v = {v[0], v[1], v[0], v[1]};
        if (v.size() == 3) v = {v[0], v[1], v[2], v[1]};
        const auto t = length_of(v[0], em, height), r = length_of(v[1], em, width);
        const auto b = length_of(v[2], em, height), l = length_of(v[3], em, width);
        if (!t || !r || !b || !l) return std::nullopt;
        const double x0 = left + *l, x1 = left + width - *r, y0 = top + *t, y1 = top + height - *b;
        return Clip{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    }
    if (const auto in = inside(text, "polygon")) {
        Clip c;
        for (const auto pt : split_top(*in, false)) {
            const auto xy = split_top(pt, true);
            if (xy.size() != 2) return std::nullopt;
            const auto x = length_of(xy[0], em, width), y = length_of(xy[1], em, height);
            if (!x || !y) return std::nullopt;
            c.points.emplace_back(left + *x, top + *y);
        }
        if (c.points.size() < 3) return std::nullopt;
        return c;
    }
    return std::nullopt;
}

std::optional<Gradient> gradient_of(std::string_view text, double left, double top, double width, double height,
                                    const Vars& vars) {
    const auto in = inside(text, "linear-gradient");
    if (!in) return std::nullopt;
    auto args = split_top(*in, false);
    Gradient g{left, top, left, top + height, {}};
    if (!args.empty() && args.front().starts_with("to ")) {
        const auto d = args.front();
        const double cx = left + width / 2, cy = top + height / 2;
        if (d == "to right")
            g = {left, cy, left + width, cy, {}};
        else if (d == "to left")
            g = {left + width, cy, left, cy, {}};
        else if (d == "to top")
            g = {cx, top + height, cx, top, {}};
        else
            g = {cx, top, cx, top + height, {}};
        args.erase(args.begin());
    }
    if (args.size() < 2) return std::nullopt;
    std::vector<std::optional<double>> at;
    std::vector<Rgba> colors;
    for (const auto a : args) {
        const Stop s = stop_of(a);
        const auto c = color_of(s.color, vars);
        if (!c) return std::nullopt;
        colors.push_back(*c);
        at.push_back(s.pct ? std::optional(*s.pct / 100) : std::nullopt);
    }
    if (!at.front()) at.front() = 0;
    if (!at.back()) at.back() = 1;
    // Stops without a place share the room between the placed ones evenly; a stop is never before the last one.
    for (std::size_t i = 1; i < at.size(); ++i) {
        if (at[i]) {
            at[i] = std::max(*at[i], *at[i - 1]);
            continue;
        }
        std::size_t j = i;
        while (!at[j]) ++j;
        const double from = *at[i - 1], to = std::max(*at[j], from);
        for (std::size_t k = i; k < j; ++k)
            at[k] = from + (to - from) * static_cast<double>(k - i + 1) / static_cast<double>(j - i + 1);
    }
    const double lo = std::min(0.0, *at.front()), hi = std::max(1.0, *at.back());
    const double dx = g.x1 - g.x0, dy = g.y1 - g.y0;
    const Gradient line{g.x0 + dx * lo, g.y0 + dy * lo, g.x0 + dx * hi, g.y0 + dy * hi, {}};
    g = line;
    for (std::size_t i = 0; i < at.size(); ++i)
        g.stops.emplace_back(static_cast<float>((*at[i] - lo) / (hi - lo)), colors[i]);
    return g;
}

}  // namespace kavro_text::captions::css

#include "kavro_text/bubbles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::bubbles {

namespace {

using Pts = std::vector<std::pair<double, double>>;
constexpr double PI = std::numbers::pi;

struct Kind {
    std::string_view key;
    std::string_view name;
    BubbleDef def;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = [] {
        auto k = [](std::string_view key, std::string_view name, const char* fill, const char* ink,
                    std::optional<std::string> outline, double px, double py, std::optional<std::string> accent = {},
                    bool even_odd = false) {
            return Kind{key, name, BubbleDef{fill, ink, std::move(outline), px, py, std::move(accent), even_odd}};
        };
        const std::string dark = "#111111";
        return std::vector<Kind>{
            k("speech", "Speech", "#ffffff", "#111111", dark, 0.55, 0.40),
            k("speech-right", "Speech, right", "#ffffff", "#111111", dark, 0.55, 0.40),
            k("thought", "Thought", "#ffffff", "#111111", dark, 0.45, 0.35),
            k("shout", "Shout", "#ffd23f", "#111111", dark, 0.30, 0.30),
            k("box", "Comic box", "#ffffff", "#111111", dark, 0.50, 0.35),
            k("tag", "Tag", "#ffb703", "#111111", std::nullopt, 0.45, 0.30, std::nullopt, true),
            k("ribbon", "Ribbon", "#e63946", "#ffffff", std::nullopt, 0.60, 0.28, "#9d0208"),
            k("paper", "Torn paper", "#f8f4e8", "#333333", std::nullopt, 0.55, 0.45),
            k("ticket", "Ticket", "#2ec4b6", "#ffffff", std::nullopt, 0.75, 0.35),
            k("cloud", "Cloud", "#cfe8ff", "#1d3557", std::nullopt, 0.45, 0.35),
            k("heart", "Heart", "#ff6b9a", "#ffffff", std::nullopt, 0.30, 0.30),
            k("arrow", "Arrow", "#3a86ff", "#ffffff", std::nullopt, 0.50, 0.35),
            k("double", "Double box", "#ffffff", "#111111", dark, 0.50, 0.35, "#111111"),
            k("oval", "Oval", "#ffffff", "#111111", dark, 0.30, 0.25),
            k("pill", "Pill", "#ff4d6d", "#ffffff", std::nullopt, 0.65, 0.30),
            k("dark", "Dark", "#111111", "#ffffff", std::nullopt, 0.55, 0.40),
            k("note", "Sticky note", "#ffe066", "#333333", std::nullopt, 0.55, 0.50, "#d9b83c"),
            k("tape", "Tape", "#ffb3c6d9", "#333333", std::nullopt, 0.70, 0.28),
            k("star", "Star", "#ffd60a", "#111111", dark, 0.25, 0.25),
            k("sign", "Sign", "#8d5a2b", "#fff6e0", "#5c3a1a", 0.60, 0.40),
        };
    }();
    return all;
}

const Kind* find(std::string_view key) {
    for (const auto& k : kinds())
        if (k.key == key) return &k;
    return nullptr;
}

Rect body_of(const BubbleDef& d, const Rect& box, double fs) {
    return {box.x - d.pad_x * fs, box.y - d.pad_y * fs, box.w + 2 * d.pad_x * fs, box.h + 2 * d.pad_y * fs};
}

void circle(canvas::Canvas& c, double cx, double cy, double radius) {
    const double r = std::max(radius, 0.1);
    c.move_to(cx + r, cy);
    c.ellipse(cx, cy, r, r, 0, 0, 2 * PI, false);
    c.close_path();
}

void oval(canvas::Canvas& c, double cx, double cy, double rx, double ry) {
    rx = std::max(rx, 0.1);
    ry = std::max(ry, 0.1);
    c.move_to(cx + rx, cy);
    c.ellipse(cx, cy, rx, ry, 0, 0, 2 * PI, false);
    c.close_path();
}

double note_fold(const Rect& b, double fs) { return std::min({0.7 * fs, 0.25 * b.w, 0.4 * b.h}); }

void tail(canvas::Canvas& c, const Rect& b, double fs, bool right) {
    const double t = std::min(0.16 * b.w, 0.6 * fs);
    const double base = b.x + (right ? 0.78 : 0.22) * b.w;
    const double tip = b.x + (right ? 0.9 : 0.1) * b.w;
    poly(c, {{base - t / 2, b.y + b.h - 1}, {tip, b.y + b.h + 0.6 * fs}, {base + t / 2, b.y + b.h - 1}});
}

}  // namespace

std::optional<BubbleDef> def(std::string_view kind) {
    const auto* k = find(kind);
    if (k == nullptr) return std::nullopt;
    return k->def;
}

std::vector<std::string_view> kind_keys() {
    std::vector<std::string_view> out;
    for (const auto& k : kinds()) out.push_back(k.key);
    return out;
}

std::string bubble_name(std::string_view kind) {
    const auto* k = find(kind);
    return k == nullptr ? "Bubble" : std::string(k->name);
}

void poly(canvas::Canvas& c, const Pts& points) {
    if (!points.empty()) {
        c.move_to(points[0].first, points[0].second);
        for (std::size_t i = 1; i < points.size(); ++i) c.line_to(points[i].first, points[i].second);
    }
    c.close_path();
}

void round_rect(canvas::Canvas& c, const Rect& b, double radius) {
    const double r = std::max(std::min({radius, b.w / 2, b.h / 2}), 0.0);
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    c.move_to(x + r, y);
    c.line_to(x + w - r, y);
    c.arc_to(x + w, y, x + w, y + r, r);
    c.line_to(x + w, y + h - r);
    c.arc_to(x + w, y + h, x + w - r, y + h, r);
    c.line_to(x + r, y + h);
    c.arc_to(x, y + h, x, y + h - r, r);
    c.line_to(x, y + r);
    c.arc_to(x, y, x + r, y, r);
    c.close_path();
}

// The outlines with more to them than a rounded box or a polygon, each over the body `b` of a text of `fs` pixels.
void tape(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const double d = 0.12 * fs;
    Pts p;
    for (int k = 0; k <= 6; ++k) p.emplace_back(x + w + (k % 2 == 1 ? d : 0), y + h * k / 6);
    for (int k = 6; k >= 0; --k) p.emplace_back(x - (k % 2 == 1 ? d : 0), y + h * k / 6);
    poly(c, p);
}

void paper(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    double n = std::floor(w / (0.35 * fs) + 0.5);
    if (!(n >= 7)) n = 6;
    // A huge box would otherwise cost one point per tooth without bound.
    n = std::min(n, 4096.0);
    const double d = 0.06 * fs;
    Pts p;
    for (int k = 0; k <= static_cast<int>(n); ++k) p.emplace_back(x + w * k / n, k % 2 == 0 ? y - d : y - 2 * d);
    for (int k = 0; k <= static_cast<int>(n); ++k)
        p.emplace_back(x + w - w * k / n, k % 2 == 0 ? y + h + d : y + h + 2 * d);
    poly(c, p);
}

void star(canvas::Canvas& c, const Rect& b) {
    const double cx = b.x + b.w / 2, cy = b.y + b.h / 2;
    const double m = std::max(b.w, b.h), r0 = 1.05 * m;
    const double sx = cx, sy = cy + 0.08 * m;
    Pts p;
    for (int k = 0; k < 10; ++k) {
        const double th = -PI / 2 + k * PI / 5, r = k % 2 == 0 ? r0 : 0.55 * r0;
        p.emplace_back(sx + r * std::cos(th), sy + 0.92 * r * std::sin(th));
    }
    poly(c, p);
}

// `a` and `bb`: the half axes of the ellipse around the body.
void shout(canvas::Canvas& c, double cx, double cy, double a, double bb) {
    Pts p;
    for (int k = 0; k < 22; ++k) {
        const double th = 2 * PI * k / 22;
        if (k % 2 == 1)
            p.emplace_back(cx + 0.98 * a * std::cos(th), cy + 0.98 * bb * std::sin(th));
        else
            p.emplace_back(cx + (1.22 + 0.06 * std::sin(2.7 * k)) * a * std::cos(th), cy + 1.26 * bb * std::sin(th));
    }
    poly(c, p);
}

void cloud(canvas::Canvas& c, double cx, double cy, double a, double bb) {
    const double r = 0.5 * std::min(a, bb);
    for (int k = 0; k < 9; ++k) {
        const double th = 0.3 + 2 * PI * k / 9;
        circle(c, cx + (a - 0.45 * r) * std::cos(th), cy + (bb - 0.45 * r) * std::sin(th), r);
    }
    oval(c, cx, cy, 0.9 * a, 0.9 * bb);
}

void thought(canvas::Canvas& c, double cx, double cy, double a, double bb, double fs) {
    const double r = 0.42 * std::min(a, bb);
    for (int k = 0; k < 11; ++k) {
        const double th = 2 * PI * k / 11;
        circle(c, cx + (a - 0.35 * r) * std::cos(th), cy + (bb - 0.35 * r) * std::sin(th), r);
    }
    oval(c, cx, cy, 0.92 * a, 0.92 * bb);
    circle(c, cx - 0.55 * a, cy + bb + 0.25 * fs, 0.22 * fs);
    circle(c, cx - 0.75 * a, cy + bb + 0.7 * fs, 0.13 * fs);
}

void heart(canvas::Canvas& c, const Rect& b) {
    const double cx = b.x + b.w / 2;
    const double W = 1.9 * b.w, H = 2.3 * b.h, t = b.y - 0.75 * b.h;
    c.move_to(cx, t + H);
    c.bezier_to(cx - 0.62 * W, t + 0.62 * H, cx - 0.5 * W, t - 0.05 * H, cx, t + 0.26 * H);
    c.bezier_to(cx + 0.5 * W, t - 0.05 * H, cx + 0.62 * W, t + 0.62 * H, cx, t + H);
    c.close_path();
}

void ticket(canvas::Canvas& c, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h, cy = y + h / 2;
    const double r = std::min(0.28 * fs, 0.3 * h);
    c.move_to(x, y);
    c.line_to(x + w, y);
    c.line_to(x + w, cy - r);
    c.ellipse(x + w, cy, r, r, 0, -PI / 2, PI / 2, true);
    c.line_to(x + w, y + h);
    c.line_to(x, y + h);
    c.line_to(x, cy + r);
    c.ellipse(x, cy, r, r, 0, PI / 2, -PI / 2, true);
    c.close_path();
}

void shape(canvas::Canvas& c, std::string_view kind, const Rect& b, double fs) {
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    const double cx = x + w / 2, cy = y + h / 2;
    const double a = std::sqrt(2.0) * w / 2, bb = std::sqrt(2.0) * h / 2;
    if (kind == "box" || kind == "speech" || kind == "speech-right" || kind == "dark") {
        round_rect(c, b, kind == "box" ? 0.04 * fs : 0.55 * fs);
        tail(c, b, fs, kind == "dark" || kind == "speech-right");
    } else if (kind == "pill") {
        round_rect(c, b, 0.5 * h);
    } else if (kind == "sign") {
        round_rect(c, b, 0.12 * fs);
    } else if (kind == "double") {
        round_rect(c, b, 0.05 * fs);
    } else if (kind == "ribbon") {
        round_rect(c, b, 0);
    } else if (kind == "tag") {
        poly(c, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x - 0.6 * h, cy}});
        circle(c, x - 0.15 * h, cy, std::min(0.13 * fs, 0.14 * h));
    } else if (kind == "oval") {
        oval(c, cx, cy, a, bb);
        poly(c, {{cx - 0.45 * a, cy + 0.8 * bb}, {cx - 0.7 * a, cy + bb + 0.5 * fs}, {cx - 0.15 * a, cy + 0.9 * bb}});
    } else if (kind == "note") {
        const double v = note_fold(b, fs);
        poly(c, {{x, y}, {x + w, y}, {x + w, y + h - v}, {x + w - v, y + h}, {x, y + h}});
    } else if (kind == "tape") {
        tape(c, b, fs);
    } else if (kind == "paper") {
        paper(c, b, fs);
    } else if (kind == "star") {
        star(c, b);
    } else if (kind == "shout") {
        shout(c, cx, cy, a, bb);
    } else if (kind == "cloud") {
        cloud(c, cx, cy, a, bb);
    } else if (kind == "thought") {
        thought(c, cx, cy, a, bb, fs);
    } else if (kind == "heart") {
        heart(c, b);
    } else if (kind == "arrow") {
        poly(c, {{x, y},
                 {x + w, y},
                 {x + w, y - 0.25 * h},
                 {x + w + 0.75 * h, y + 0.5 * h},
                 {x + w, y + 1.25 * h},
                 {x + w, y + h},
                 {x, y + h}});
    } else if (kind == "ticket") {
        ticket(c, b, fs);
    }
}

std::optional<Rect> bubble_rect(std::string_view kind, const Rect& box, double fs) {
    const auto* k = find(kind);
    if (k == nullptr) return std::nullopt;
    Rect r = body_of(k->def, box, fs);
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const double a = std::sqrt(2.0) * r.w / 2, b = std::sqrt(2.0) * r.h / 2;
    if (kind == "box" || kind == "speech" || kind == "speech-right" || kind == "dark") {
        r.h += 0.62 * fs;
    } else if (kind == "tag") {
        const double d = 0.6 * r.h;
        r.x -= d;
        r.w += d;
    } else if (kind == "oval") {
        r = {cx - a, cy - b, 2 * a, 2 * b + 0.5 * fs};
    } else if (kind == "tape") {
        r.x -= 0.12 * fs;
        r.w += 0.24 * fs;
    } else if (kind == "star") {
        const double R = 1.05 * std::max(r.w, r.h);
        r = {cx - R, cy - R, 2 * R, 2 * R};
    } else if (kind == "shout") {
        r = {cx - 1.25 * a, cy - 1.3 * b, 2.5 * a, 2.6 * b};
    } else if (kind == "paper") {
        r.y -= 0.12 * fs;
        r.h += 0.24 * fs;
    } else if (kind == "cloud") {
        const double v = 0.2 * fs;
        r = {cx - a - v, cy - b - v, 2 * a + 2 * v, 2 * b + 2 * v};
    } else if (kind == "thought") {
        const double v = 0.2 * fs;
        r = {cx - a - v, cy - b - v, 2 * a + 2 * v, 2 * b + v + 1.1 * fs};
    } else if (kind == "heart") {
        r = {r.x - 0.45 * r.w, r.y - 0.75 * r.h, r.w * 1.9, r.h * 2.3};
    } else if (kind == "arrow") {
        const double d = 0.25 * r.h;
        r = {r.x, r.y - d, r.w + 0.75 * r.h, r.h + 2 * d};
    } else if (kind == "ribbon") {
        r = {r.x - 0.9 * fs, r.y, r.w + 1.8 * fs, r.h + 0.35 * fs};
    } else if (kind == "double") {
        r.w += 0.22 * fs;
        r.h += 0.22 * fs;
    }
    if (k->def.outline) {
        const double m = std::max(0.06 * fs, 1.0);
        r = {r.x - m, r.y - m, r.w + 2 * m, r.h + 2 * m};
    }
    return r;
}

void paint_bubble(canvas::Canvas& c, std::string_view kind, const Rect& box, double fs) {
    const auto* k = find(kind);
    if (k == nullptr) return;
    const BubbleDef& d = k->def;
    const Rect b = body_of(d, box, fs);
    const double x = b.x, y = b.y, w = b.w, h = b.h;
    c.save();
    if (d.accent) {
        c.begin_path();
        if (kind == "note") {
            const double v = note_fold(b, fs);
            poly(c, {{x + w - v, y + h}, {x + w - v, y + h - v}, {x + w, y + h - v}});
        } else if (kind == "ribbon") {
            const double t = 0.35 * fs;
            poly(c, {{x - 0.9 * fs, y + t},
                     {x + 0.3 * fs, y + t},
                     {x + 0.3 * fs, y + h + t},
                     {x - 0.9 * fs, y + h + t},
                     {x - 0.55 * fs, y + t + h / 2}});
            poly(c, {{x + w + 0.9 * fs, y + t},
                     {x + w - 0.3 * fs, y + t},
                     {x + w - 0.3 * fs, y + h + t},
                     {x + w + 0.9 * fs, y + h + t},
                     {x + w + 0.55 * fs, y + t + h / 2}});
        } else if (kind == "double") {
            round_rect(c, {x + 0.22 * fs, y + 0.22 * fs, w, h}, 0.05 * fs);
        }
        c.set_fill_color(*d.accent);
        c.fill();
    }
    if (d.outline) {
        c.begin_path();
        shape(c, kind, b, fs);
        c.state.line_join = canvas::LineJoin::Round;
        const double lw = 2 * std::max(0.06 * fs, 1.0);
        if (lw > 0 && std::isfinite(lw)) c.set_line_width(lw);
        c.set_stroke_color(*d.outline);
        c.stroke();
    }
    c.begin_path();
    shape(c, kind, b, fs);
    c.set_fill_color(d.fill);
    c.fill_rule(d.even_odd ? canvas::FillRule::EvenOdd : canvas::FillRule::NonZero);
    c.restore();
}

}  // namespace kavro_text::bubbles

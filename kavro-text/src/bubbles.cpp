/*
 * Looks up decorative shapes in one fixed table and gives, for a kind, its colours and padding,
 * the area it covers and its drawing. Lookups by kind go through find, so an unknown kind ends in
 * nullopt, a fallback name or no drawing at all. body_of grows the given box by padding that
 * scales with the font size fs, and both bubble_rect and paint_bubble start from that body. Those
 * two must be changed together, or a kind paints outside the area reported for it.
 */
#include "kavro_text/bubbles.h"

#include "bubble_pieces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavro_text::bubbles {

namespace {

struct Kind {
    // Both views point at string literals in the table, so the keys that kind_keys hands out stay
    // valid for the whole run.
    std::string_view key;
    std::string_view name;
    BubbleDef def;
};

// Built once, on the first call, and only read afterwards, which is why find can return pointers
// into it.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = [] {
        // px and py are padding in font sizes, not pixels. The tag row passes an explicit nullopt
        // as accent just to reach even_odd.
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

// For speech (0.55, 0.40) at fs 100, a box {0, 0, 200, 100} becomes {-55, -40, 310, 180}.
Rect body_of(const BubbleDef& d, const Rect& box, double fs) {
    return {box.x - d.pad_x * fs, box.y - d.pad_y * fs, box.w + 2 * d.pad_x * fs, box.h + 2 * d.pad_y * fs};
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

// Widens the body by what a kind adds around it; pill, ticket and others without a branch keep the
// body. The speech body {-55, -40, 310, 180} at fs 100 gets the height 180 + 62 = 242, and the
// outline margin of 6 then gives {-61, -46, 322, 254}.
std::optional<Rect> bubble_rect(std::string_view kind, const Rect& box, double fs) {
    const auto* k = find(kind);
    if (k == nullptr) return std::nullopt;
    Rect r = body_of(k->def, box, fs);
    const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // An ellipse with half axes of √2 times half the sides passes through the corners of the body.
    // Both are taken before the branches change r.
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
        // A body of 300 by 200 gives R = 315, so a square of side 630 around the same centre.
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
        // Adds 0.45 of the width on either side, 0.75 of the height above and 0.55 below (0.75 + 1
        // + 0.55 = 2.3).
        r = {r.x - 0.45 * r.w, r.y - 0.75 * r.h, r.w * 1.9, r.h * 2.3};
    } else if (kind == "arrow") {
        const double d = 0.25 * r.h;
        r = {r.x, r.y - d, r.w + 0.75 * r.h, r.h + 2 * d};
    } else if (kind == "ribbon") {
        // Matches the tails in paint_bubble, which reach 0.9 fs past the sides and 0.35 fs below
        // the body.
        r = {r.x - 0.9 * fs, r.y, r.w + 1.8 * fs, r.h + 0.35 * fs};
    } else if (kind == "double") {
        // Grows to the right and bottom only, as the accent box is the body shifted by 0.22 fs
        // that way.
        r.w += 0.22 * fs;
        r.h += 0.22 * fs;
    }
    if (k->def.outline) {
        // Half the line width used in paint_bubble, since half of a centred stroke falls outside
        // the shape. fs 100 gives 6; fs 10 gives the minimum of 1 instead of 0.6.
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
    // The accent goes down first so that the main fill covers it where they overlap; ribbon tails,
    // for one, start 0.3 fs inside the body.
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
    // Stroked before the fill, which then hides the inner half of the line.
    if (d.outline) {
        c.begin_path();
        shape(c, kind, b, fs);
        c.state.line_join = canvas::LineJoin::Round;
        const double lw = 2 * std::max(0.06 * fs, 1.0);
        // An infinite or NaN font size leaves the canvas's line width as it was.
        if (lw > 0 && std::isfinite(lw)) c.set_line_width(lw);
        c.set_stroke_color(*d.outline);
        c.stroke();
    }
    // A fresh path, or the accent's pieces would be filled again in the main colour.
    c.begin_path();
    shape(c, kind, b, fs);
    c.set_fill_color(d.fill);
    c.fill_rule(d.even_odd ? canvas::FillRule::EvenOdd : canvas::FillRule::NonZero);
    c.restore();
}

}  // namespace kavro_text::bubbles

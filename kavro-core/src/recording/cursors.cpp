// Cursor pictures the recorder captured from the system, kept as shared PNG bytes and decoded once on reading.
#include "kavro_core/recording/track.h"

#include "kavro_core/base64.h"

#include <cmath>

namespace kavro_core::recording::track {

namespace {

constexpr std::size_t MOST_PICTURES = 32;
constexpr std::size_t LONGEST_PNG_TEXT = 349'999;

std::optional<Point> pair_of(const json::Value* v) {
    if (!v || !v->is_array() || v->get_array().size() < 2) return std::nullopt;
    const auto x = json::as_number(v->get_array()[0]), y = json::as_number(v->get_array()[1]);
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return Point{*x, *y};
}

std::optional<OwnCursor> picture_of(std::string_view name, const json::Value& v) {
    const auto* o = v.if_object();
    if (!o) return std::nullopt;
    const auto text = json::str_of(*o, "png");
    if (!text || text->size() > LONGEST_PNG_TEXT) return std::nullopt;
    auto png = base64::decode(*text);
    if (!png || png->size() <= 3 || !png->starts_with("\x89PNG")) return std::nullopt;
    const auto hot = pair_of(o->if_contains("hot"));
    const auto points = pair_of(o->if_contains("points"));
    if (!hot || !points || !(points->x > 0 && points->y > 0)) return std::nullopt;
    return OwnCursor{std::string(name), std::make_shared<const std::string>(std::move(*png)), *hot, *points};
}

void append_pair(std::string& out, Point p) {
    out += '(';
    json::append_double(out, std::isfinite(p.x) ? p.x : 0);
    out += ", ";
    json::append_double(out, std::isfinite(p.y) ? p.y : 0);
    out += ')';
}

}  // namespace

std::string debug_text(const OwnCursor& c) {
    std::string out = "OwnCursor(" + c.name + " ";
    append_pair(out, c.hot);
    out += ' ';
    append_pair(out, c.points);
    out += " " + std::to_string(c.png ? c.png->size() : 0) + "B)";
    return out;
}

std::pair<std::vector<OwnCursor>, std::vector<std::pair<double, std::size_t>>> own_cursors(const json::Value& doc) {
    std::pair<std::vector<OwnCursor>, std::vector<std::pair<double, std::size_t>>> out;
    const auto* o = doc.if_object();
    if (!o) return out;
    if (const auto* cursors = o->if_contains("cursors"); cursors && cursors->is_object()) {
        std::size_t looked = 0;
        for (const auto& entry : cursors->get_object()) {
            if (looked++ == MOST_PICTURES) break;
            if (auto c = picture_of(entry.key(), entry.value())) out.first.push_back(std::move(*c));
        }
    }
    const auto* marks = o->if_contains("cursorMarks");
    if (!marks || !marks->is_array()) return out;
    for (const auto& element : marks->get_array()) {
        const auto* a = element.if_array();
        if (!a || a->size() < 2) continue;
        const auto t = json::as_number((*a)[0]);
        const auto* name = (*a)[1].if_string();
        if (!t || !std::isfinite(*t) || !name) continue;
        for (std::size_t i = 0; i < out.first.size(); ++i)
            if (out.first[i].name == *name) {
                out.second.emplace_back(*t, i);
                break;
            }
    }
    return out;
}

}  // namespace kavro_core::recording::track

// Cursor pictures the recorder captured from the system, kept as shared PNG bytes and decoded once on reading.
#include "kavro_core/recording/track.h"

#include <openssl/evp.h>

#include <cmath>

namespace kavro_core::recording::track {

namespace {

constexpr std::size_t MOST_PICTURES = 32;
constexpr std::size_t LONGEST_PNG_TEXT = 349'999;

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard base64 with the "=" padding required; none on any other text.
std::optional<std::string> from_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    const std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    for (std::size_t i = 0; i < text.size() - pad; ++i)
        if (!in_alphabet(text[i])) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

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
    auto png = from_base64(*text);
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

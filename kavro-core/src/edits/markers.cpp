#include "kavro_core/edits/markers.h"

#include "detail/text.h"
#include "kavro_core/names.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string_view>
#include <unordered_set>

namespace kavro_core::edits::markers {

namespace {

using kavro_core::detail::char_count;
using kavro_core::detail::clean_name;

constexpr std::string_view COLORS[] = {"red", "orange", "green", "blue", "purple"};
constexpr std::uint32_t COLOR_HEX[] = {0xEF4444, 0xF97316, 0x22C55E, 0x3B82F6, 0xA855F7};
constexpr std::uint32_t YELLOW = 0xF5B301;

std::optional<std::string> known_color(const json::Object& o) {
    auto c = json::str_of(o, "color");
    if (c && std::find(std::begin(COLORS), std::end(COLORS), *c) != std::end(COLORS)) return std::string(*c);
    return std::nullopt;
}

// Earliest first; equal times keep their order; -0 sorts before +0.
void sort_by_time(lists::List<Marker>& list) {
    list.stable_sort([](const Marker& a, const Marker& b) { return std::strong_order(a.time, b.time) < 0; });
}

}  // namespace

std::uint32_t Marker::hex() const {
    if (color) {
        for (std::size_t i = 0; i < std::size(COLORS); ++i) {
            if (*color == COLORS[i]) return COLOR_HEX[i];
        }
    }
    return YELLOW;
}

std::string new_marker_id() { return "mk-" + names::short_id(); }

lists::List<Marker> sanitize_markers(const json::Value* stored, double duration, const NewId& new_id) {
    lists::List<Marker> out;
    if (stored == nullptr || !stored->is_array()) return out;
    const json::Array& list = stored->get_array();
    std::unordered_set<std::string> taken;
    for (const json::Value& v : list) {
        if (!v.is_object()) continue;
        const json::Object& o = v.get_object();
        auto time = json::num_of(o, "time");
        if (!time || !std::isfinite(*time) || *time < 0 || *time > duration) continue;

        Marker m;
        auto id = json::str_of(o, "id");
        if (id && !id->empty() && char_count(*id) <= MAX_ID_CHARS) {
            m.id = std::string(*id);
        } else {
            m.id = new_id();
        }
        while (taken.count(m.id) > 0) m.id = new_id();
        taken.insert(m.id);

        if (auto name = json::str_of(o, "name")) m.name = clean_name(*name, MAX_NAME_CHARS);
        m.color = known_color(o);
        m.time = json::round_us(*time);
        out.push_back(std::move(m));
    }
    sort_by_time(out);
    if (out.size() > MAX_MARKERS) out.erase(out.begin() + MAX_MARKERS, out.end());
    return out;
}

json::Object write_marker(const Marker& m) {
    json::Object o;
    o.reserve(m.color ? 4 : 3);
    o.emplace("id", m.id);
    o.emplace("time", json::num(m.time));
    o.emplace("name", m.name);
    if (m.color) o.emplace("color", *m.color);
    return o;
}

json::Array write_markers(const lists::List<Marker>& markers) {
    json::Array a;
    a.reserve(markers.size());
    for (const Marker& m : markers) a.emplace_back(write_marker(m));
    return a;
}

}  // namespace kavro_core::edits::markers

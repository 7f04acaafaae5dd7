#include "kavro_core/edits/markers.h"

#include "detail/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <random>
#include <string_view>
#include <unordered_set>

namespace kavro_core::edits::markers {

namespace {

constexpr std::string_view COLORS[] = {"red", "orange", "green", "blue", "purple"};
constexpr std::uint32_t COLOR_HEX[] = {0xEF4444, 0xF97316, 0x22C55E, 0x3B82F6, 0xA855F7};
constexpr std::uint32_t YELLOW = 0xF5B301;

// ---- Fresh ids ------------------------------------------------------------------------------------

std::string base36(std::uint64_t v) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.push_back(DIGITS[v % 36]);
        v /= 36;
    } while (v > 0);
    std::reverse(out.begin(), out.end());
    return out;
}

std::uint32_t random_bits() {
    try {
        thread_local std::random_device device;
        return static_cast<std::uint32_t>(device());
    } catch (...) {
        // No entropy source: fall back to the clock, mixed (splitmix64), so ids still differ between calls.
        auto z = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        z += 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<std::uint32_t>(z ^ (z >> 31));
    }
}

std::string short_id() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::uint64_t since_1970 = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    return base36(since_1970) + base36(random_bits() & 0xFFFFFF);
}

// ---- Texts ----------------------------------------------------------------------------------------

using text::detail::char_at;
using text::detail::char_count;

// Trims white space from both ends, then keeps the first `max_chars` characters.
std::string clean_name(std::string_view s, std::size_t max_chars) {
    std::string_view trimmed = text::detail::trim_white(s);
    std::size_t cut = 0;
    for (std::size_t n = 0; n < max_chars && cut < trimmed.size(); ++n) cut += char_at(trimmed, cut).len;
    return std::string(trimmed.substr(0, cut));
}

std::optional<std::string> known_color(const json::Object& o) {
    auto c = json::str_of(o, "color");
    if (c && std::find(std::begin(COLORS), std::end(COLORS), *c) != std::end(COLORS)) return std::string(*c);
    return std::nullopt;
}

// Earliest first; equal times keep their order; -0 sorts before +0.
void sort_by_time(std::vector<Marker>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Marker& a, const Marker& b) { return std::strong_order(a.time, b.time) < 0; });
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

std::string new_marker_id() { return "mk-" + short_id(); }

std::vector<Marker> sanitize_markers(const json::Value* stored, double duration, const NewId& new_id) {
    std::vector<Marker> out;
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

json::Array write_markers(const std::vector<Marker>& markers) {
    json::Array a;
    a.reserve(markers.size());
    for (const Marker& m : markers) a.emplace_back(write_marker(m));
    return a;
}

}  // namespace kavro_core::edits::markers

/*
 * Loads, edits and writes a project's timeline markers. sanitize_markers turns stored JSON into a
 * list with unique ids, finite times, time order and a capped length, and the editing functions
 * take such a list and return a changed copy, leaving the caller's list as it was. Those that add
 * or move a marker sort again, because the list is kept in time order. Yellow is the default
 * colour, and the editing functions represent it by no colour at all.
 */
#include "kavro_core/edits/markers.h"

#include "detail/text.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/names.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <string_view>
#include <unordered_set>

namespace kavro_core::edits::markers {

namespace {

using kavro_core::detail::char_count;
using kavro_core::detail::clean_name;

// "yellow" is a name of its own even though it looks like no colour: a marker loaded with it keeps it.
constexpr const auto& COLORS = COLOR_NAMES;
// Matched by position with COLOR_NAMES: hex() uses the index of the name it found, so both lists
// must keep the same order and length.
constexpr std::uint32_t COLOR_HEX[] = {0xF5B301, 0xEF4444, 0xF97316, 0x22C55E, 0x3B82F6, 0xA855F7};
constexpr std::uint32_t YELLOW = 0xF5B301;

// An unknown colour is dropped without a message, and hex() then shows the marker as yellow.
std::optional<std::string> known_color(const json::Object& o) {
    auto c = json::str_of(o, "color");
    if (c && std::find(std::begin(COLORS), std::end(COLORS), *c) != std::end(COLORS)) return std::string(*c);
    return std::nullopt;
}

// Earliest first; equal times keep their order; -0 sorts before +0.
void sort_by_time(lists::List<Marker>& list) {
    // strong_order is a total order over doubles, so the comparison stays valid for the sort
    // whatever the times are.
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

lists::List<Marker> rename_marker(const lists::List<Marker>& markers, std::string_view id, std::string_view name) {
    const std::string clean = clean_name(name, MAX_NAME_CHARS);
    lists::List<Marker> out = markers;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A name that is empty after cleaning keeps the old one, and edit() is called only when
        // something really changes.
        if (out[i].id == id && !clean.empty() && out[i].name != clean) {
            out.edit(i).name = clean;
        }
    }
    return out;
}

lists::List<Marker> recolour_marker(const lists::List<Marker>& markers, std::string_view id, std::string_view color) {
    lists::List<Marker> out = markers;
    if (std::find(COLORS.begin(), COLORS.end(), color) == COLORS.end()) return out;
    // Choosing yellow clears the colour, so write_marker leaves the member out. A marker loaded
    // with the word "yellow" loses it here but looks the same.
    const std::optional<std::string> next = color == "yellow" ? std::nullopt : std::optional<std::string>(color);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].id == id && out[i].color != next) {
            out.edit(i).color = next;
        }
    }
    return out;
}

namespace {

// "the marker “Intro”", or "a marker" when it has no name.
std::string marker_name(const json::Object& o) {
    const auto name = json::str_of(o, "name");
    // Cleaned just as the stored name is, so the message shows the name the marker ends up with.
    const std::string clean = name ? clean_name(*name, MAX_NAME_CHARS) : std::string();
    return clean.empty() ? std::string("a marker") : fmt::format("the marker \u201c{}\u201d", clean);
}

}  // namespace

lists::List<Marker> sanitize_markers(const json::Value* stored, double duration, const NewId& new_id,
                                     kept_clips::Said* said) {
    lists::List<Marker> out;
    if (stored == nullptr || !stored->is_array()) return out;
    const json::Array& list = stored->get_array();
    // The first marker with an id keeps it, and a later duplicate draws from new_id until one is
    // free. new_id must therefore not keep returning the same value, or that loop would not end.
    std::unordered_set<std::string> taken;
    // A duration that is negative, NaN or infinite counts as 0, which brings markers beyond the
    // tolerance back to the start.
    const double latest = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    std::size_t left_out = 0;
    for (const json::Value& v : list) {
        if (!v.is_object()) {
            ++left_out;
            continue;
        }
        const json::Object& o = v.get_object();
        auto time = json::num_of(o, "time");
        if (!time || !std::isfinite(*time)) {
            ++left_out;
            continue;
        }
        // A time outside the video is one no tool gives a marker: it is taken at the nearest end of the video.
        if (*time < 0 || *time > latest + frame_grid::TIME_TOLERANCE) {
            // In a video of 10 seconds, 12 becomes 10 and -1 becomes 0. Such a marker is kept and
            // gets its own message, so it does not count in left_out.
            const double bounded = *time < 0 ? 0.0 : json::round_us(latest);
            if (said != nullptr) {
                said->changes.push_back(fmt::format(
                    "{} was saved {} the video, so it is now at its {}.", kept_clips::capital(marker_name(o)),
                    *time < 0 ? "before" : "past the end of", *time < 0 ? "start" : "end"));
            }
            time = bounded;
        }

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
    // The cut relies on the sort just before it: the latest markers go, not the last ones stored.
    // They join the unreadable entries in a single count, so the user gets one message for both.
    if (out.size() > MAX_MARKERS) {
        left_out += out.size() - MAX_MARKERS;
        out.erase(out.begin() + MAX_MARKERS, out.end());
    }
    if (said != nullptr && left_out > 0) {
        said->changes.push_back(left_out == 1
                                    ? std::string("A saved marker could not be kept and was left out.")
                                    : fmt::format("{} saved markers could not be kept and were left out.", left_out));
    }
    return out;
}

json::Object write_marker(const Marker& m) {
    json::Object o;
    o.reserve(m.color ? 4 : 3);
    o.emplace("id", m.id);
    o.emplace("time", json::num(m.time));
    o.emplace("name", m.name);
    // A missing member reads back as no colour through known_color.
    if (m.color) o.emplace("color", *m.color);
    return o;
}

json::Array write_markers(const lists::List<Marker>& markers) {
    json::Array a;
    a.reserve(markers.size());
    for (const Marker& m : markers) a.emplace_back(write_marker(m));
    return a;
}

std::optional<lists::List<Marker>> add_marker(const lists::List<Marker>& markers, std::string id,
                                              std::string_view color, double time, double duration) {
    // The negated test also refuses a duration that is NaN, which a plain `duration <= 0` would
    // let through.
    if (!(duration > 0) || markers.size() >= MAX_MARKERS || !std::isfinite(time) || time < 0 || time > duration) {
        return std::nullopt;
    }
    // Two markers may not be added on one grid frame. On a grid of 30, for instance, 1.01 gives
    // floor(30.8) = 30, the same frame as 1.00, and is refused, while 1.02 gives 31. Only the
    // comparison uses the grid; the stored time is rounded to the microsecond.
    const auto frame = [](double t) { return std::floor(t * MARKER_GRID_FPS + 0.5); };
    const double f = frame(time);
    if (std::any_of(markers.begin(), markers.end(), [&](const Marker& m) { return frame(m.time) == f; })) {
        return std::nullopt;
    }
    lists::List<Marker> out = markers;
    Marker m{std::move(id), json::round_us(time), "", std::nullopt};
    if (color != "yellow") m.color = std::string(color);
    out.push_back(std::move(m));
    sort_by_time(out);
    return out;
}

lists::List<Marker> move_marker(const lists::List<Marker>& markers, std::string_view id, double time, double duration) {
    // std::clamp needs its upper bound to be no lower than 0, so the duration is put right first.
    if (!std::isfinite(duration) || duration < 0) duration = 0;
    const double t = std::isfinite(time) ? json::round_us(std::clamp(time, 0.0, duration)) : 0.0;
    auto found = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
    // An unknown id or an unchanged time returns the list as it came, without another sort.
    if (found == markers.end() || found->time == t) return markers;
    lists::List<Marker> out = markers;
    out.edit_if([&](const Marker& m) { return m.id == id; }, [&](Marker& m) { m.time = t; });
    sort_by_time(out);
    return out;
}

lists::List<Marker> remove_marker(const lists::List<Marker>& markers, std::string_view id) {
    lists::List<Marker> out;
    out.reserve(markers.size());
    for (const Marker& m : markers) {
        if (m.id != id) out.push_back(m);
    }
    return out;
}

lists::List<Marker> remove_markers_in(const lists::List<Marker>& markers, double from, double to) {
    lists::List<Marker> out;
    out.reserve(markers.size());
    for (const Marker& m : markers) {
        // Both ends belong to the range: from 2 to 5 removes markers at exactly 2 and 5. When
        // `from` is greater than `to`, nothing is removed.
        if (m.time < from || m.time > to) out.push_back(m);
    }
    return out;
}

}  // namespace kavro_core::edits::markers

// The terms the rules of a saved chat's events are written in, shared by the event rules and the payload checks.
#pragma once

#include "kavro_core/chats.h"
#include "kavro_core/pattern.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace kavro_core::chats::terms {

using json::Object;
using json::Value;
using pattern::Pattern;

// `\z` anchors at the very end, so a text with a trailing line break never matches.
inline bool matches_pattern(const Pattern& p, std::string_view s) { return p.find(s).has_value(); }

inline const Value* get(const Object& o, std::string_view key) { return o.if_contains(key); }

inline bool text_max(const Value& v, std::size_t max) { return v.is_string() && units(v.get_string()) <= max; }
inline bool https_max(const Value& v, std::size_t max) {
    return text_max(v, max) && v.get_string().size() >= 8 &&
           std::string_view(v.get_string()).substr(0, 8) == "https://";
}
inline bool finite(const Value& v) { return num(v); }
inline bool one_of(const Value& v, std::initializer_list<std::string_view> words) {
    if (!v.is_string()) return false;
    const std::string_view s = v.get_string();
    for (const auto w : words)
        if (s == w) return true;
    return false;
}
template <class Check>
bool array_max(const Value& v, std::size_t max, Check check) {
    if (!v.is_array() || v.get_array().size() > max) return false;
    for (const auto& e : v.get_array())
        if (!check(e)) return false;
    return true;
}

// Required and optional keys: `must` fails on an absent key, `maybe` passes it.
template <class Check>
bool must(const Object& o, std::string_view key, Check check) {
    const auto* v = get(o, key);
    return v && check(*v);
}
template <class Check>
bool maybe(const Object& o, std::string_view key, Check check) {
    const auto* v = get(o, key);
    return !v || check(*v);
}

inline auto text_of(std::size_t max) {
    return [max](const Value& v) { return text_max(v, max); };
}
inline auto words(std::initializer_list<std::string_view> w) {
    std::vector<std::string_view> list(w);
    return [list](const Value& v) {
        if (!v.is_string()) return false;
        const std::string_view s = v.get_string();
        for (const auto x : list)
            if (s == x) return true;
        return false;
    };
}
inline const auto is_bool = [](const Value& v) { return v.is_bool(); };

template <class Check>
auto object_with(Check check) {
    return [check](const Value& v) { return v.is_object() && check(v.get_object()); };
}

// A time in a song, in seconds: nothing comes before its start, and no song is a day long.
inline bool song_time(const Value& v) {
    const auto t = json::as_number(v);
    return t && *t >= 0 && *t <= 86400;
}

// Words of a run's cards, checked both in events and in their payloads.
inline const auto tier = words({"strong", "usable", "reject"});
inline const auto part_kind = words({"name", "idea", "number", "action", "thing", "place", "topic"});

}  // namespace kavro_core::chats::terms

#pragma once
// Reading a chat's events, shared by the chat video run's sources.

#include <boost/json.hpp>

#include <string_view>

namespace kavro_editor::chat::video_run::events {

/// The string at `key`, empty when there is none.
inline std::string_view str_at(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

inline bool is_type(const boost::json::value& e, std::string_view type) {
    return e.is_object() && str_at(e.get_object(), "type") == type;
}

/// The last event of `type`, searching from the end.
inline boost::json::object* last_of(boost::json::array& list, std::string_view type) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (is_type(*it, type)) return &it->get_object();
    return nullptr;
}

}  // namespace kavro_editor::chat::video_run::events

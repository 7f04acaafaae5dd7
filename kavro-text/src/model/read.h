// Key look-ups shared by the item readers.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <optional>
#include <string_view>

namespace kavro_text::model::detail {

/// The value under `key`, or null when the object has none.
inline const boost::json::value* field(const boost::json::object& o, std::string_view key) {
    return o.if_contains(key);
}

/// A finite JSON number (integers converted); none for every other value.
inline std::optional<double> number(const boost::json::value* v) {
    if (v == nullptr) return std::nullopt;
    double x = 0;
    if (v->is_double())
        x = v->get_double();
    else if (v->is_int64())
        x = static_cast<double>(v->get_int64());
    else if (v->is_uint64())
        x = static_cast<double>(v->get_uint64());
    else
        return std::nullopt;
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

inline std::optional<std::string_view> text(const boost::json::value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

inline bool is_true(const boost::json::value* v) { return v != nullptr && v->is_bool() && v->get_bool(); }

inline std::optional<bool> boolean(const boost::json::value* v) {
    if (v == nullptr || !v->is_bool()) return std::nullopt;
    return v->get_bool();
}

}  // namespace kavro_text::model::detail

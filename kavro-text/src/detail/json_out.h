// Small helpers for JSON values written by hand in a fixed key order.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <optional>
#include <string_view>

namespace kavro_text::detail {

/// A floating-point JSON number, or null when `x` is not finite.
inline boost::json::value float_or_null(double x) {
    if (!std::isfinite(x)) return nullptr;
    return boost::json::value(x);
}

/// A copy of the value under `key` of `v` when `v` is an object holding it; none otherwise.
inline const boost::json::value* member(const boost::json::value& v, std::string_view key) {
    const auto* o = v.if_object();
    return o == nullptr ? nullptr : o->if_contains(key);
}

/// The number under `key` of an object, whatever kind of JSON number it is.
inline std::optional<double> number_at(const boost::json::value& v, std::string_view key) {
    const auto* x = member(v, key);
    if (x == nullptr) return std::nullopt;
    if (x->is_double()) return x->get_double();
    if (x->is_int64()) return static_cast<double>(x->get_int64());
    if (x->is_uint64()) return static_cast<double>(x->get_uint64());
    return std::nullopt;
}

/// Sets every key of `from` (when it is an object) on `to`: a present key keeps its place, a new one is appended.
inline void merge_into(boost::json::object& to, const boost::json::value& from) {
    if (const auto* o = from.if_object()) {
        for (const auto& kv : *o) to[kv.key()] = kv.value();
    }
}

}  // namespace kavro_text::detail

// Number helpers shared by the readers of clip looks: finite reads, the fixed rounding rules and hex digits.
#pragma once

#include "kavro_core/json.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace kavro_core::look_num {

/// The number a value holds when it is a finite JSON number of any kind.
inline std::optional<double> finite(const json::Value& v) {
    std::optional<double> n = json::as_number(v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

/// The finite number under a key of an object.
inline std::optional<double> finite(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v ? finite(*v) : std::nullopt;
}

/// floor(v * factor + 0.5) / factor, with -0 made 0: halves round up.
inline double round_up(double v, double factor) { return std::floor(v * factor + 0.5) / factor + 0.0; }

/// round(v * factor) / factor with halves away from zero, -0 made 0.
inline double round_away(double v, double factor) { return std::round(v * factor) / factor + 0.0; }

/// Clamps without letting NaN through to the caller unnoticed: NaN stays NaN.
inline double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

/// True when a JSON value is stored as an integer (signed or unsigned), not as a floating-point number.
inline bool is_integer(const json::Value& v) { return v.is_int64() || v.is_uint64(); }

/// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int hex_digit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

/// The object under a key, or nullptr.
inline const json::Object* object_at(const json::Object& o, std::string_view key) {
    const json::Value* v = o.if_contains(key);
    return v && v->is_object() ? &v->get_object() : nullptr;
}

inline json::Object* object_at(json::Object& o, std::string_view key) {
    json::Value* v = o.if_contains(key);
    return v && v->is_object() ? &v->get_object() : nullptr;
}

/// A number for JSON written by the keyframe engine's number rule (whole below 9e15 as integer, non-finite null).
inline json::Value number(double v) { return json::num_value(v); }

/// A number always written as a JSON floating-point number, null when not finite.
inline json::Value float_number(double v) {
    if (!std::isfinite(v)) return nullptr;
    return json::Value(v);
}

}  // namespace kavro_core::look_num

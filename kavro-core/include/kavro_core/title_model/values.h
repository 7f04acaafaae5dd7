// The typed model of the drawn items a layer's visual can hold (a text, a shape, a chart): the lenient value reads
// every item reader shares. Readers never fail with an error: a value of the wrong type falls back to its default
// or is clamped, and only an item without what it needs to be drawn is unreadable. Items are only read here, never
// rewritten, so their stored keys, key order and unknown members stay as they are.
#pragma once

#include "kavro_core/json.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::title_model {

/// What a motion moves one by one.
enum class MotionTarget { Object, Line, Word, Char };
/// The order in which the groups of a motion target (lines, words, characters) start one after another.
enum class StaggerOrder { Forward, Reverse, Ltr, Rtl, CenterOut, EdgesIn, Random };

namespace detail {

/// The value under `key`, or null when the object has none.
inline const json::Value* field(const json::Object& o, std::string_view key) { return o.if_contains(key); }

/// A finite JSON number (integers converted); none for every other value.
inline std::optional<double> number(const json::Value* v) {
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

inline std::optional<std::string_view> text(const json::Value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string_view(v->get_string());
}

inline bool is_true(const json::Value* v) { return v != nullptr && v->is_bool() && v->get_bool(); }

inline std::optional<bool> boolean(const json::Value* v) {
    if (v == nullptr || !v->is_bool()) return std::nullopt;
    return v->get_bool();
}

}  // namespace detail

/// A JSON number limited to [min, max]; `fallback` for anything else.
[[nodiscard]] double clamp(const json::Value* value, double min, double max, double fallback);
/// A JSON number limited to [0, 1]; none for anything else.
[[nodiscard]] std::optional<double> opt(const json::Value* value);
/// A string "#" with 3, 4, 6 or 8 hexadecimal digits, case kept.
[[nodiscard]] std::optional<std::string> is_colour(const json::Value* value);
/// 1 to 60 characters, not blank: letters, numbers, spaces and the marks & ' - .
[[nodiscard]] bool is_font_family_name(std::string_view s);
[[nodiscard]] StaggerOrder order_of(std::string_view s);
/// "line", "word" or "char"; anything else moves the whole object.
[[nodiscard]] MotionTarget target_named(std::string_view s);
/// "in", "loop" or "out" for an id such as "in-fade"; none for an id that names no motion.
[[nodiscard]] std::optional<std::string_view> motion_phase_of(std::string_view id);

}  // namespace kavro_core::title_model

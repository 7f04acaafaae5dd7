// Keyframes of a clip's animated properties, kept under the clip's "keys" object: one list of keys per property.
// Reading a property's keys, evaluating them at a time with eases and spans (numbers and packed colours), the
// catalogue of keyable names with their ranges, and queries about key times. All functions are pure.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_render::keys {

namespace json = kavro_core::json;

/// The key at a time is the first key whose time differs from it by less than this (seconds).
inline constexpr double KEY_TOLERANCE = 1.0 / 60.0;
/// Keys lie within +-this many seconds of the clip's start.
inline constexpr double MAX_KEY_TIME = 86400;

/// The easing of a key: cubic power curves or a custom cubic Bezier from (0, 0) to (1, 1) as in CSS.
struct Ease {
    enum class Kind : std::uint8_t { In, Out, InOut, Custom };
    Kind kind = Kind::In;
    std::array<double, 4> points{};  ///< x1, y1, x2, y2 of a custom curve; zeros for the named eases

    static Ease in() { return {Kind::In, {}}; }
    static Ease out() { return {Kind::Out, {}}; }
    static Ease in_out() { return {Kind::InOut, {}}; }
    static Ease custom(double x1, double y1, double x2, double y2) { return {Kind::Custom, {x1, y1, x2, y2}}; }

    /// "in", "out", "inOut" or four finite numbers (clamped: x to 0..1, y to -0.5..1.5, 3 decimals); else none.
    [[nodiscard]] static std::optional<Ease> from_json(const json::Value& v);
    [[nodiscard]] json::Value to_json() const;
    /// The eased progress for a progress p in 0..1 (a custom curve may leave 0..1).
    [[nodiscard]] double apply(double p) const;

    bool operator==(const Ease&) const = default;
};

/// One keyframe. A key with span s >= 2 heads a span: the keys up to s places later form one piecewise-linear
/// path that the head's ease re-times as a whole.
struct Key {
    std::optional<Ease> ease;  ///< none is linear
    double time = 0;           ///< seconds from the clip's start, -86400..86400
    double value = 0;          ///< in the property's unit; a packed 0xRRGGBB for colour properties
    std::uint8_t span = 1;     ///< at least 1

    bool operator==(const Key&) const = default;
};

using Keys = std::vector<Key>;

/// The cubic Bezier ease (x1, y1, x2, y2) at progress p (clamped to 0..1): Newton's method, bisection as the
/// fallback. Not clamped: the result may overshoot when y1 or y2 does.
[[nodiscard]] double cubic_bezier(const std::array<double, 4>& points, double p);

/// One property's keys, sorted by time (stable, IEEE total order) with spans normalised; empty when none.
[[nodiscard]] Keys keys_of(const json::Object& item, std::string_view name);
/// Makes spans consistent: inner keys of a span get span 1 and no span reaches past the last key.
void normalise_spans(Keys& keys);
/// The index of the key at t (the first within KEY_TOLERANCE), or none.
[[nodiscard]] std::optional<std::size_t> key_index_at(const Keys& keys, double t);

/// The value of a sorted, normalised key list at t; held before the first and after the last key; none for
/// an empty list.
[[nodiscard]] std::optional<double> value_at(const Keys& keys, double t);
/// The packed colour of a colour key list at t, interpolated per channel on 0..255 codes.
[[nodiscard]] std::optional<double> colour_at(const Keys& keys, double t);

/// "#rrggbb" (either case) to 0xRRGGBB; none for any other text.
[[nodiscard]] std::optional<double> pack_hex(std::string_view text);

/// True for a keyable property name.
[[nodiscard]] bool is_prop(std::string_view name);
/// True for "param." followed by an identifier of 1 to 40 characters.
[[nodiscard]] bool is_param(std::string_view name);
/// True for the five colour properties ("text.color", "text.stroke", "text.background", "shape.fill",
/// "shape.stroke").
[[nodiscard]] bool is_colour(std::string_view name);
/// The adjustment keys that can be keyed (after "adjust."), in evaluation order.
[[nodiscard]] const std::array<std::string_view, 20>& keyable_adjust_keys();

/// The names of a "keys" object, in its order, that are keyable and hold a non-empty array.
[[nodiscard]] std::vector<std::string> keyed_props(const json::Object& keys);
/// The distinct key times of the names within the clip (0..length, 1e-6 slack), sorted.
[[nodiscard]] std::vector<double> key_times_of(const json::Object& item, const std::vector<std::string>& names,
                                               double length);
/// `key_times_of` over every keyed property of the item.
[[nodiscard]] std::vector<double> key_times(const json::Object& item, double length);
/// How many keys follow the key at t; 0 when no key is at t.
[[nodiscard]] std::size_t keys_after(const json::Object& item, std::string_view name, double t);
/// The span of the key at t; 1 when no key is at t.
[[nodiscard]] std::uint8_t span_of(const json::Object& item, std::string_view name, double t);

/// A value for a name clamped to the name's range and rounded to its step.
[[nodiscard]] double clamp_key_value(std::string_view name, double value);

}  // namespace kavro_render::keys

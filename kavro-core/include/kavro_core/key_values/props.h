// Keyframes of a clip's animated properties, kept under the clip's "keys" object: one list of keys per property.
// Reading a property's keys, evaluating them at a time with eases and spans (numbers and packed colours), the
// catalogue of keyable names with their ranges, and queries about key times. All functions are pure.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/keyframes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::key_values {

// The keyframe record, its reading and its eases, as the keyframes module keeps them.
using keyframes::cubic_bezier;
using keyframes::Ease;
using keyframes::Key;
using keyframes::KEY_TOLERANCE;
using keyframes::Keys;
using keyframes::MAX_KEY_TIME;
using keyframes::normalise_spans;

/// One property's keys, sorted by time (stable, IEEE total order) with spans normalised; empty when none.
[[nodiscard]] Keys keys_of(const json::Object& item, std::string_view name);
/// The same from a clip's kept keys, whose keyframes are read once while they stay unchanged.
[[nodiscard]] const Keys& keys_of(const json::Kept& item, std::string_view name);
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
/// The same names of a clip's keyframes read once.
[[nodiscard]] std::vector<std::string> keyed_props(const keyframes::ClipKeys& keys);
/// The distinct key times of the names within the clip (0..length, 1e-6 slack), sorted.
[[nodiscard]] std::vector<double> key_times_of(const json::Object& item, const std::vector<std::string>& names,
                                               double length);
/// `key_times_of` over every keyed property of the item.
[[nodiscard]] std::vector<double> key_times(const json::Object& item, double length);
/// The same of a clip's keyframes read once.
[[nodiscard]] std::vector<double> key_times(const keyframes::ClipKeys& keys, double length);
/// How many keys follow the key at t; 0 when no key is at t.
[[nodiscard]] std::size_t keys_after(const json::Object& item, std::string_view name, double t);
/// The span of the key at t; 1 when no key is at t.
[[nodiscard]] std::uint8_t span_of(const json::Object& item, std::string_view name, double t);

/// A value for a name clamped to the name's range and rounded to its step.
[[nodiscard]] double clamp_key_value(std::string_view name, double value);

}  // namespace kavro_core::key_values

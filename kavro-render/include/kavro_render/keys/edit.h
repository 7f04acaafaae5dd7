// Edit operations on a clip's keys: set, write, move, delete, toggle, ease and span. Each returns a new clip
// (or list) and keeps every stored list sorted, within 50 keys and with spans carried across the edit.
// A none result is a refusal: the property would exceed 50 keys and the caller keeps the clip as it was.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/looks.h"
#include "kavro_render/keys.h"
#include "kavro_render/keys/values.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_render::keys {

/// Most keys a property holds.
inline constexpr std::size_t MAX_KEYS = 50;

/// Whether keys far outside the clip may be dropped to make room for a new key.
enum class Trim { No, Yes };

/// Sets the key at t or adds one; none when the list is full (after trimming far keys when allowed).
[[nodiscard]] std::optional<Keys> set_key(const Keys& keys, std::string_view name, Trim trim, double t, double value,
                                          double length);
/// Carries the spans of the old list over to the new one; `move` maps a moved key's time.
[[nodiscard]] Keys respan(const Keys& old_keys, const Keys& new_keys, std::optional<std::pair<double, double>> move);
/// Writes a value at t: a key when the property is keyed, its static value otherwise.
[[nodiscard]] std::optional<json::Object> write_at(const json::Object& item, std::string_view name, Trim trim, double t,
                                                   double value, double length);
/// Writes all five transform values at t (the on-picture box).
[[nodiscard]] std::optional<json::Object> write_transform_at(const json::Object& item,
                                                             const kavro_core::looks::Transform& transform, Trim trim,
                                                             double t, double length);
[[nodiscard]] json::Object move_key_of(const json::Object& item, std::string_view name, double from, double to);
[[nodiscard]] json::Object move_keys_at(const json::Object& item, double from, double to);
[[nodiscard]] json::Object delete_key_of(const json::Object& item, std::string_view name, double t);
[[nodiscard]] Keys remove_key_at(const Keys& keys, double t);
[[nodiscard]] json::Object remove_keys_at(const json::Object& item, const std::vector<std::string>& names,
                                          const ParamDefault& param_default, double t, double length);
/// Removes the keys at t when any name has one; otherwise keys every name with the value it shows.
[[nodiscard]] std::optional<json::Object> toggle_keys_at(const json::Object& item,
                                                         const std::vector<std::string>& names,
                                                         const ParamDefault& param_default, double t, double length);
[[nodiscard]] json::Object set_ease_of(const json::Object& item, std::string_view name, const std::optional<Ease>& ease,
                                       double t);
[[nodiscard]] json::Object set_ease_at(const json::Object& item, const std::optional<Ease>& ease, double t);
[[nodiscard]] json::Object set_span_of(const json::Object& item, std::string_view name, std::size_t span, double t);

}  // namespace kavro_render::keys

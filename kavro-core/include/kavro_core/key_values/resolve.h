// A keyed clip resolved for one moment: `at_time` gives a plain copy of the clip's JSON with every keyed
// property replaced by its value, so readers of looks and the frame planner need to know nothing about keys.
// Beside it: one property's stored and shown values, the transform box at a time, the keyed colours and sizes
// of a text or shape graphic, and the item form of an effect layer. All pure.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/looks.h"

#include <functional>
#include <optional>
#include <string_view>

namespace kavro_core::key_values {

/// Answers the default of an effect parameter by its key (the name after "param.").
using ParamDefault = std::function<double(std::string_view)>;

/// Whether a resolved clip keeps its "keys" object. The frame planner reads only plain values and drops it,
/// which spares copying every key list of the clip on every frame.
enum class KeepKeys { Yes, No };

/// A copy of the clip with every keyed property at t (seconds from the clip's start) put in place.
[[nodiscard]] json::Object at_time(const json::Object& item, double t, KeepKeys keep = KeepKeys::Yes);
/// The same from a clip's kept keys, whose keyframes are read once while they stay unchanged.
[[nodiscard]] json::Object at_time(const json::Kept& item, double t, KeepKeys keep = KeepKeys::Yes);
/// {"scale", "scaleY" when present, "x", "y", "rotation"}, numbers by the document's number rule.
[[nodiscard]] json::Object transform_json(const looks::Transform& transform);
/// The value of a property stored without keys.
[[nodiscard]] double static_value(const json::Object& item, std::string_view name, const ParamDefault& param_default);
/// The value a property shows at t: its keys when it has any, else its stored value.
[[nodiscard]] double shown_value(const json::Object& item, std::string_view name, const ParamDefault& param_default,
                                 double t);
/// The transform box at t, with a keyed rotation kept unwrapped.
[[nodiscard]] looks::Transform box_at(const json::Object& item, double t);

/// The graphic with its keyed colours and sizes at t; none when none of the graphic names has keys.
[[nodiscard]] std::optional<json::Value> keyed_graphic(const json::Object& item, const json::Value& graphic, double t);
[[nodiscard]] std::optional<json::Value> keyed_graphic(const json::Kept& item, const json::Value& graphic, double t);
/// A colour of a graphic by its key name ("text.color", "shape.stroke", ...), as a packed 0xRRGGBB.
[[nodiscard]] std::optional<double> graphic_colour(const json::Value& graphic, std::string_view name);
/// A size of a graphic ("text.size", "text.bgOpacity", "text.bgRadius").
[[nodiscard]] std::optional<double> graphic_number(const json::Value& graphic, std::string_view name);
/// Writes a packed colour where the name's colour lives, when its container exists.
void set_graphic_colour(json::Value& graphic, std::string_view name, double colour);
/// Writes a size where the name's size lives, when its container exists.
void set_graphic_number(json::Value& graphic, std::string_view name, double value);

/// The item form of an effect layer: its kept keys with "effect" and "intensity" put in.
[[nodiscard]] json::Object effect_item(const effects::EffectClip& effect);
/// The effect layer back from its item form: intensity from the item when it is a number, kept keys from the
/// item without "effect" and "intensity".
[[nodiscard]] effects::EffectClip effect_from_item(const effects::EffectClip& effect, const json::Object& item);

}  // namespace kavro_core::key_values

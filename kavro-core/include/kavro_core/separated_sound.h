// A sound separated from a clip: a music clip that keeps where it came from ("separatedFrom": the clip's media, its
// start, the layer it was on, and the clip's sound treatment and volume keys then), so the sound can be put back
// on the clip it left.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string>

namespace kavro_core::separated_sound {

inline constexpr std::string_view SEPARATED_FROM = "separatedFrom";

/// Where a separated sound came from.
struct From {
    std::string visual;                      ///< "visual": the id of the clip's media; "" when not text
    std::optional<double> start;             ///< "start": the clip's start then, seconds; none when not a number
    std::optional<std::string> layer;        ///< "layer" of a layer's clip ("kind": "layer"); none for a cut
    std::optional<json::Value> sound;        ///< "sound": the clip's treatment then, of any form
    std::optional<json::Value> volume_keys;  ///< "volumeKeys": the clip's volume keys then, of any form
    bool operator==(const From&) const = default;
};

/// Whether a music clip's kept keys say it was separated from a clip (of any form).
[[nodiscard]] bool is_separated(const json::Kept& music_extra);
/// The clip the sound came from; none when "separatedFrom" is absent or not an object.
[[nodiscard]] std::optional<From> from_of(const json::Kept& music_extra);
/// The stored form: "visual", "start" (null when none or not finite), "kind" ("layer" or "cut"), "layer" of a
/// layer's clip, then "sound" and "volumeKeys" when there are any.
[[nodiscard]] json::Object write_from(const From& from);

/// What separating keeps of the clip: its "sound" treatment (an empty one when it is not an object) and the list
/// of its volume keys of any form; each none when the clip has none.
struct Taken {
    std::optional<json::Object> sound;
    std::optional<json::Value> volume_keys;
    bool operator==(const Taken&) const = default;
};
[[nodiscard]] Taken taken_from(const json::Object& clip_extra);

}  // namespace kavro_core::separated_sound

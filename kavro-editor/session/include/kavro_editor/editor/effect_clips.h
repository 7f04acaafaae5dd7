#pragma once
// Effect clips on the Effects track as editing actions: adding one from the library at a time, a drop from a
// library tab, another effect for a clip, its strength, speed, what it applies to, its mask and the settings of an
// engine effect. Each change is one undo step; a dragged control folds its repeats within 1.5 s into one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_qm/effects/types.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::effects {

/// What a library tab drags to the timeline: an effect by its id.
struct EffectDrop {
    std::string effect;
    bool operator==(const EffectDrop&) const = default;
};

/// Length of the Effects track a new clip must fit in: the project's duration, 3 s in an empty own project.
[[nodiscard]] double effect_room(const Session& s);

/// "“{name}” isn’t downloaded on this computer yet.": an effect that cannot be drawn here, named `name` where the
/// caller shows it under a name of its own (a library tile), else by the effect's shown name.
[[nodiscard]] std::string not_downloaded(std::string_view effect, std::string_view name = {});

/// Adds a clip of `effect` from the start of the frame shown at `time` on `lane` (or the first free lane) as one step
/// "Added {name}", picks it and answers its id. Says "No room on the Effects track there" when it does not fit, and
/// "“{name}” isn’t downloaded on this computer yet." for an engine preset the installed engine library lacks; nothing
/// in a lyric project.
std::optional<std::string> add_effect_at(Session& s, std::string_view effect, std::optional<std::uint64_t> lane,
                                         double time);
/// A drop from a library tab at `time`, over `lane` when the pointer is on one.
void drop_effect(Session& s, EffectDrop drop, std::optional<std::uint64_t> lane, double time);
/// Shows `effect` on clip `id` as one step "Replaced with {name}", dropping its library and engine settings and
/// keeping the rest. False for an unknown id, a layer clip or the effect it already shows.
bool replace_effect(Session& s, std::string_view id, std::string_view effect);

/// The strength of clip `id` (0 … 100) at the playhead, as a key where it is keyed: "Changed {name}".
bool set_effect_intensity(Session& s, std::string_view id, double intensity);
/// The speed of clip `id` in percent (10 … 300): "Changed {name}".
bool set_effect_speed(Session& s, std::string_view id, double speed);
/// What clip `id` draws over: "all" (everything under it) or "main" (the main track only): "Changed {name}".
bool set_effect_apply_to(Session& s, std::string_view id, std::string_view apply_to);
/// Gives clip `id` the default part mask (`on`) or removes its mask: "Mask of {name}". False when nothing changes.
bool set_effect_masked(Session& s, std::string_view id, bool on);

// ---- Engine effects ----

/// What an engine clip keeps under "qm": its stored control values and its seed (none before a variation).
struct QmSettings {
    kavro_core::json::Object values;
    std::optional<double> seed;
};
[[nodiscard]] QmSettings settings_of(const kavro_core::effects::EffectClip& clip);
/// The new content of "qm" from cleaned values and an optional seed (whole, truncated); none when empty.
[[nodiscard]] std::optional<kavro_core::json::Object> qm_json(const std::optional<kavro_qm::effects::Values>& values,
                                                              std::optional<double> seed);
/// Sets one engine control of clip `id`, cleaned against its preset; `merge_key` folds a drag.
bool set_qm_value(Session& s, std::string_view id, std::string_view key, const kavro_qm::effects::Value& value,
                  std::string_view merge_key);
/// A new random look for engine clip `id`: the next seed, (seed × 48271 + 11) mod 99991, 48282 from none.
bool new_variation(Session& s, std::string_view id);
/// The merge key of one engine control of clip `id`: "qm-{id}-{key}".
[[nodiscard]] std::string qm_control_id(std::string_view id, std::string_view key);

// ---- Library effects ----

/// Sets parameter `key` of library effect clip `id` to `value` as one step "{name} settings" that `merge_key`
/// folds: a number of a keyed parameter (keys under "param.{key}") through its key at the playhead, anything else
/// into the clip's "params", cleaned (a stored value that is not an object starts a new one).
bool set_effect_param(Session& s, std::string_view id, std::string_view key, const kavro_core::json::Value& value,
                      std::string_view merge_key);

}  // namespace kavro_editor::editor::effects

// Effect clips: spans of the timeline on one of four effect lanes that lay a visual effect over what lies under
// them. The project keeps them under its "effects" key; `sanitize_effects` turns whatever is stored there into a
// trusted list when a project is opened, and the writers put the list back.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/lists.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::effects {

/// Number of effect lanes; lanes are 0 to LANES - 1.
inline constexpr std::uint64_t LANES = 4;

/// The kind of a layer clip. A clip without a kind is a plain effect.
enum class LayerKind { Adjust, Filter };

/// "adjust" or "filter".
[[nodiscard]] std::string_view layer_kind_text(LayerKind k);

/// One element of the project's "effects" list. Declared members are written in this order, then `extra`.
/// Equality compares the numbers as floats (NaN is never equal) and `extra` as a map, in any key order.
struct EffectClip {
    std::string id;                ///< unique among the document's effect clips
    std::uint64_t lane = 0;        ///< 0 to 3
    double start = 0;              ///< timeline seconds
    double end = 0;                ///< timeline seconds
    std::string effect;            ///< effect id of a plain effect; "adjust" or "filter" on a layer
    double intensity = 70;         ///< 0 to 100
    double speed = 100;            ///< percent, 10 to 300
    std::string apply_to = "all";  ///< "applyTo": "all" (everything under it) or "main" (main track only)
    bool off = false;              ///< written only when true
    std::optional<LayerKind> kind;
    json::Kept extra;

    /// The kept "params" when it holds an object (a plain effect's parameter values), viewed in place; null
    /// otherwise.
    [[nodiscard]] const json::Value* params() const;

    bool operator==(const EffectClip&) const = default;
};

/// The "params" of an effect clip's kept keys (or of those keys with keyed values applied) when it holds an
/// object, viewed in place; null otherwise.
[[nodiscard]] const json::Value* params_of(const json::Object& extra);

/// What an engine effect clip keeps under "qm", viewed in place in the clip's kept keys.
struct EngineSettings {
    /// The stored "values" (the controls' values, cleaned by the engine against its preset); null when the clip
    /// keeps no "qm" object or it holds no "values".
    const json::Value* values = nullptr;
    /// The stored "seed" when it is a finite number, else 1.
    double seed = 1;
    /// The stored "seed" when it is a number; none when the clip keeps none.
    std::optional<double> kept_seed;
};

/// The engine settings of a clip; valid while the clip is held unchanged.
[[nodiscard]] EngineSettings engine_settings(const EffectClip& clip);

// ---- Load-time cleaning -----------------------------------------------------------------------

/// Most elements of a stored list that cleaning looks at; later ones are ignored and not counted.
inline constexpr std::size_t SANITIZE_LOOK_LIMIT = 200;
/// Most clips a cleaned list holds.
inline constexpr std::size_t SANITIZE_KEEP_LIMIT = 100;

struct SanitizedEffects {
    lists::List<EffectClip> clips;
    std::uint64_t dropped = 0;  ///< stored entries left out (a stored value that is not a list counts as one)
    kept_clips::Said said;      ///< the names of those left out that were read

    bool operator==(const SanitizedEffects&) const = default;
};

/// Cleans the project's stored "effects" value into a trusted list and counts what it left out. `stored` is
/// the value of the project's "effects" key, or nullptr when the key is absent; `duration` is the project's
/// duration in seconds. Never fails. The open document calls
/// `sanitize_effects(project.extra.if_contains("effects"), project.duration)`.
[[nodiscard]] SanitizedEffects sanitize_effects(const json::Value* stored, double duration);

// ---- Checks and placing -----------------------------------------------------------------------

/// True for a well-formed effect id: a lower-case id ("blur", "glow-2"), an engine id ("qm:" + lower-case
/// letters, digits and "-") or a downloaded-item id ("dl:" + lower-case UUID).
[[nodiscard]] bool is_effect_shape(std::string_view id);

/// The lane on which a clip over [start, end] fits among `clips`: the wanted lane when it is below 4 and free,
/// else the lowest free lane; none when all four are busy. Clips overlapping by at most 1 µs do not collide.
[[nodiscard]] std::optional<std::uint64_t> free_lane(const lists::List<EffectClip>& clips,
                                                     std::optional<std::uint64_t> wanted, double start, double end);

/// A new default mask for an effect over part of the frame: {"shape": "rect", "x": 0, "y": 0, "w": 0.6,
/// "h": 0.3, "rotation": 0, "feather": 10}.
[[nodiscard]] json::Object part_mask();
/// Whether the clip keeps a mask ("mask" of any form): it acts on part of the frame.
[[nodiscard]] bool masked(const EffectClip& clip);
/// The strength an effect clip's values show at a moment ("intensity" of the values with the keys applied) when it
/// is a number.
[[nodiscard]] std::optional<double> shown_intensity(const json::Object& shown_values);

// ---- Writing ----------------------------------------------------------------------------------

[[nodiscard]] json::Object write_effect_clip(const EffectClip& clip);
/// The clip as indented JSON text, with the same keys in the same order as `write_effect_clip`.
[[nodiscard]] std::string write_effect_clip_text(const EffectClip& clip);
/// The list as the project's "effects" array, in list order.
[[nodiscard]] json::Array write_effect_clips(const lists::List<EffectClip>& clips);

// ---- Strict reading (saved templates) ---------------------------------------------------------

/// Reads one clip as stored, without cleaning; anything but an object fails expecting "struct EffectClip".
[[nodiscard]] json::Read<EffectClip> read_effect_clip(json::Value&& v);
[[nodiscard]] json::Read<EffectClip> read_effect_clip(json::Object&& o);
/// Reads one clip from the text of a JSON object; a declared key given twice fails as a duplicate field.
[[nodiscard]] json::Read<EffectClip> read_effect_clip_text(std::string_view text);
/// Reads a JSON array of clips; the first element that fails fails the whole list.
[[nodiscard]] json::Read<lists::List<EffectClip>> read_effect_clips(json::Value&& v);
/// Reads a layer kind: the text "adjust" or "filter", or an object with that one key holding null.
[[nodiscard]] json::Read<LayerKind> read_layer_kind(const json::Value& v);

}  // namespace kavro_core::effects

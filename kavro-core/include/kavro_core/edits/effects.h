// Edits of effect clips.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy.
#pragma once

#include "kavro_core/edits/timed.h"
#include "kavro_core/effects.h"
#include "kavro_core/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavro_core::edits::effects {

/// Splits the first effect clip with `id` at `time` snapped to the frame grid of `fps` (the nearest frame
/// boundary, a half-way time going to the later one); the second piece takes `second_id` and its keyframes move
/// so each stays at its time. Nothing when no clip has the id, either piece would be shorter than one frame
/// (1 / fps − 1e-9 s), or the list is full (100 clips).
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> split_effect_at(
    lists::List<kavro_core::effects::EffectClip>&& clips, std::string_view id, std::string second_id, double time,
    double fps);
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> split_effect_at(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, std::string second_id, double time,
    double fps);

/// Most clips a list holds.
inline constexpr std::size_t MAX_EFFECTS = kavro_core::effects::SANITIZE_KEEP_LIMIT;
/// Length of a new clip where the timeline leaves room, in seconds.
inline constexpr double NEW_EFFECT_SECONDS = 3;
/// Shortest clip a trim leaves, in seconds.
inline constexpr double MIN_TRIMMED_SECONDS = 0.1;

/// Makes `clip` show `effect` with the values a new clip of it starts with: intensity 100 for an engine ("qm:") or
/// part effect, else 70; a part effect gets a default "mask".
void start_as(kavro_core::effects::EffectClip& clip, std::string_view effect);

/// The list with an effect clip of `effect` appended at `time` (within 0 … `latest_end`) for 3 s or up to
/// `latest_end`, on the lane `free_lane` finds, starting as `start_as` says. None for a full list, an id of unknown
/// form, a span under 0.1 s or no lane.
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> add_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view effect, std::string id,
    std::optional<std::uint64_t> wanted_lane, double time, double latest_end);

/// A kept entry handed to a new layer, such as its look settings.
struct KeptEntry {
    std::string key;
    json::Value value;
};

/// As `add_effect`, an adjustment or filter layer at intensity 70 whose only kept key is `entry`.
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> add_layer(
    const lists::List<kavro_core::effects::EffectClip>& clips, kavro_core::effects::LayerKind kind,
    std::optional<KeptEntry> entry, std::string id, std::optional<std::uint64_t> wanted_lane, double time,
    double latest_end);

/// A change of one optional setting: leave it, clear it, or set it to a value.
struct Leave {};
struct Clear {};
using ParamsChange = std::variant<Leave, Clear, json::Object>;
using QmChange = std::variant<Leave, Clear, json::Value>;

/// A partial change of one effect clip's settings.
struct EffectPatch {
    std::optional<std::string> effect;    ///< ignored on a layer and for an id of unknown form
    std::optional<double> intensity;      ///< clamped to 0 … 100, whole
    std::optional<double> speed;          ///< clamped to 10 … 300, whole
    std::optional<std::string> apply_to;  ///< "all" or "main"; anything else is ignored
    ParamsChange params = Leave{};        ///< an empty object clears
    QmChange qm_values = Leave{};         ///< anything but a non-empty object clears
};

/// The list with every clip of `id` patched. A new effect drops "params" and "qm"; a layer never keeps
/// "params". An equal list when the id is unknown or nothing changes.
[[nodiscard]] lists::List<kavro_core::effects::EffectClip> set_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, const EffectPatch& patch);

/// The clip `id` moved to `start` (within 0 … `latest_end`) on `lane` (its own when none). A move never looks
/// for another lane: none when the lane is 4 or above or busy, or for an unknown id.
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> move_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, std::optional<std::uint64_t> lane,
    double start, double latest_end);

/// A copy of the clip `id` taking `copy_id`, placed as `move_effect` places it. None for an unknown id, a full list
/// or a busy lane.
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> copy_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, std::optional<std::uint64_t> lane,
    std::string copy_id, double start, double latest_end);

/// A clipboard clip pasted at `time` with `id`: on its own lane when free there, else the first free of lanes 0
/// to 3. None for a full list or no free lane.
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> paste_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, const kavro_core::effects::EffectClip& copied,
    std::string id, double time, double latest_end);

/// Which edge a trim moves.
using Edge = timed::Edge;

/// The clip `id` with one edge at `time`, stopped by its lane neighbours and `latest_end`, keeping 0.1 s where
/// the neighbours allow; keyframes keep their timeline times. An equal list for an unknown id, a time that is
/// not finite or no change.
[[nodiscard]] lists::List<kavro_core::effects::EffectClip> trim_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, Edge edge, double time,
    double latest_end);

/// The list without the clips of `id`.
[[nodiscard]] lists::List<kavro_core::effects::EffectClip> remove_effect(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id);

}  // namespace kavro_core::edits::effects

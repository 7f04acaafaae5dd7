// Edits of overlay layers.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy. Layer ids are made by
// the caller (`new_overlay_id`) and handed in.
#pragma once

#include "kavro_core/edits/timed.h"
#include "kavro_core/overlays.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::layers {

/// A new layer id: "ov-" followed by a new short id.
[[nodiscard]] std::string new_overlay_id();

/// Splits the layer with `id` at `time` snapped to the frame grid of `fps`; the second piece takes `second_id`.
/// Footage continues on the second piece at the source time reached (a speed curve is divided between the
/// pieces), keyframes stay at their times, an entrance animation stays on the first piece and an exit on the
/// second, and a text or shape graphic's entrance and exit play once each. The pieces take the layer's place;
/// nothing is compacted. Gives the list and the second piece's id; nothing when no layer has the id, either
/// piece would be shorter than one frame (1 / fps − 1e-9 s), or the list already holds 100 layers (a document
/// opened again keeps only 100).
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> split_overlay_at(
    lists::List<kavro_core::overlays::Overlay>&& layers, std::string_view id, std::string second_id, double time,
    double fps);
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> split_overlay_at(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, std::string second_id, double time,
    double fps);

// ---- Placing, moving, copying and removing ---------------------------------------------------------
//
// These read the list they are given and return a new one, or none when the change is refused. `limit` is the
// latest end a layer may have (the end of the main track, or a very large bound). Every list that gains or moves
// a layer comes back with its lanes compacted.

/// Most layers a placement adds to; a list of 99 still takes one.
inline constexpr std::size_t MAX_LAYERS = kavro_core::overlays::MAX_OVERLAYS;
/// Most distinct lanes in use after a placement or move.
inline constexpr std::size_t MAX_LANES = 10;
/// Length of a layer made from a picture or from footage of unknown length, in seconds.
inline constexpr double DEFAULT_LAYER_SECONDS = 5;
/// A drop this close to the limit is pulled back to end there rather than being cut to a sliver.
inline constexpr double PULL_BACK = 0.499999999;

/// The visual's length: a video's "durationSeconds" when finite and above 0, else 5 s.
[[nodiscard]] double own_length(const model::Visual& visual);

/// The lane a span from `start` to `end` lands on: the first free lane from `wanted` up to the highest in use,
/// else the lane just above the highest (also when none or a lane beyond it is wanted). The layer `ignore`
/// does not block. None when more than ten lanes would be in use.
[[nodiscard]] std::optional<std::uint64_t> landing_lane(const lists::List<kavro_core::overlays::Overlay>& layers,
                                                        std::optional<std::uint64_t> wanted,
                                                        std::optional<std::string_view> ignore, double start,
                                                        double end);

/// A new layer showing `visual` dropped at `time`: its length from the bin's range or `own_length`, never past
/// `limit` (a drop within half a second of the limit is pulled back to end there). Gives the list and the id;
/// none at 100 layers, for a limit that is not above 0, or with no lane free.
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> place_drop(
    const lists::List<kavro_core::overlays::Overlay>& layers, model::Visual visual,
    std::optional<std::uint64_t> wanted_lane, double time, double limit, std::string id);

/// The layer `id` moved to `start` (kept within 0 … `limit`) and the lane `landing_lane` finds from `wanted_lane`.
/// Unchanged when no layer has the id or it is already there; none with no lane free.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> move_overlay(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id,
    std::optional<std::uint64_t> wanted_lane, double start, double limit);

/// A copy of the layer `id` (out of its group) taking `copy_id`, placed as `move_overlay` places it. None when no
/// layer has the id, the list already holds 100 layers or no lane is free.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> copy_overlay(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id,
    std::optional<std::uint64_t> wanted_lane, std::string copy_id, double start, double limit);

/// A clipboard layer pasted at `time` with `id`, on its own lane when free; moved earlier rather than cut at the
/// limit; its group kept. Gives the list and the id; none at 100 layers, a limit not above 0, or no lane free.
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> paste_overlay(
    const lists::List<kavro_core::overlays::Overlay>& layers, const kavro_core::overlays::Overlay& copied,
    std::string id, double time, double limit);

/// The list without the layers of `id`, lanes compacted and groups of one member dissolved; unchanged when no
/// layer has the id.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> remove_overlay(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id);

/// Every layer on `lane` or above moves one lane up, freeing `lane`; nothing is compacted.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> with_lane_at(lists::List<kavro_core::overlays::Overlay> layers,
                                                                      std::uint64_t lane);

// ---- Trimming, arranging and lifting cuts --------------------------------------------------------

/// Shortest layer a trim leaves where its room allows, in seconds.
inline constexpr double MIN_TRIMMED_SECONDS = 0.5;

/// Which edge a trim moves.
using Edge = timed::Edge;

/// The layer `id` with one edge at `time`: stopped by its lane neighbours, `limit` and (for footage) its media,
/// at least 0.5 s long where its room allows. A moved start moves the footage offset (following a speed curve)
/// and keeps the keyframes on their timeline times. Unchanged for an unknown id, a time that is not finite or no
/// change; lanes are not compacted.
[[nodiscard]] lists::List<kavro_core::overlays::Overlay> trim_overlay(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, Edge edge, double time,
    double limit);

/// A step in the stacking order; a higher lane is drawn in front.
enum class ArrangeStep : std::uint8_t { BringForward = 0, SendBackward = 1, BringToFront = 2, SendToBack = 3 };

/// The undo label of each step: "Bring forward", "Send backward", "Bring to front", "Send to back".
[[nodiscard]] std::string_view arrange_label(ArrangeStep step);

/// The layer `id` moved just past the nearest (forward, backward) or furthest (to front, to back) layer that
/// overlaps it in time, taking a free lane or opening one. Unchanged when nothing overlaps on that side or the id
/// is unknown; none when more than ten lanes would be in use.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> arrange_layer(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, ArrangeStep step);

/// The picked layers moved one after another so they keep their stacking among themselves; none when any step
/// is refused.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> arrange_layers(
    const lists::List<kavro_core::overlays::Overlay>& layers, const std::vector<std::string>& ids, ArrangeStep step);

/// A main-track cut lifted onto a new layer `id` at `start` (its own start when not finite, kept within 0 …
/// `limit`): the layer keeps the cut's visual, footage offset and the kept keys a layer knows. Gives the list and
/// the id; none at 100 layers, for a gap, a cut without a visual, of no length or longer than `limit`, or with no
/// lane free. The main track is the caller's to change.
[[nodiscard]] std::optional<std::pair<lists::List<kavro_core::overlays::Overlay>, std::string>> cut_to_layer(
    const lists::List<kavro_core::overlays::Overlay>& layers, const model::Item& cut,
    std::optional<std::uint64_t> wanted_lane, std::string id, double start, double limit);

}  // namespace kavro_core::edits::layers

// Freeze frames: the picture of a video cut at the playhead held as a still. On an own-footage track the still is
// inserted and everything after it moves later; on a track timed to a voiceover the still takes the rest of the
// cut from the playhead on and nothing moves.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_core::edits::freeze {

/// Length of the still `freeze_own` inserts, in seconds.
inline constexpr double STILL_SECONDS = 3;

/// The cut's kept keys with every keyframed property evaluated at `local` seconds from the cut's start.
using LookAt = std::function<json::Kept(const model::Item& cut, double local)>;

/// The still of `source`: its place, phrase and keyword, `picture` with the neutral motion, marked "chosen", with
/// the source's transition, hook and item marks and the look of the frozen moment as fixed values.
[[nodiscard]] model::Item still_of(const model::Item& source, model::Visual picture, const LookAt& look, double local);

/// The cut without its keyframes.
[[nodiscard]] model::Item held(model::Item cut);

/// The track and the index of the still.
using Frozen = std::pair<lists::List<model::Item>, std::size_t>;

/// A 3 s still of the video cut at `index` inserted at `time` (snapped to the frame grid of `fps`): before the
/// cut at its first frame (taking its transition), after it at its last, else between its two halves. None for a
/// gap, a cut without footage or an index out of range.
[[nodiscard]] std::optional<Frozen> freeze_own(const lists::List<model::Item>& cuts, std::size_t index,
                                               const model::Visual& picture, const LookAt& look, double time,
                                               double fps);

/// The video cut at `index` holding its frame at `time` (snapped) to its end: the still replaces the cut at its
/// first frame, else the part after the playhead; nothing moves. None as `freeze_own`, or when the playhead is
/// within a frame of the cut's end.
[[nodiscard]] std::optional<Frozen> freeze_voice(const lists::List<model::Item>& cuts, std::size_t index,
                                                 const model::Visual& picture, const LookAt& look, double time,
                                                 double fps);

}  // namespace kavro_core::edits::freeze

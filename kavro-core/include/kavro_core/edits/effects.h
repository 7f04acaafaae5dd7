// Edits of effect clips.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy.
#pragma once

#include "kavro_core/effects.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::effects {

/// Splits the first effect clip with `id` at `time` snapped to the frame grid of `fps` (the nearest frame
/// boundary, a half-way time going to the later one); the second piece takes `second_id` and its keyframes move
/// so each stays at its time. Nothing when no clip has the id or either piece would be shorter than one frame
/// (1 / fps − 1e-9 s).
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> split_effect_at(
    lists::List<kavro_core::effects::EffectClip>&& clips, std::string_view id, std::string second_id, double time,
    double fps);
[[nodiscard]] std::optional<lists::List<kavro_core::effects::EffectClip>> split_effect_at(
    const lists::List<kavro_core::effects::EffectClip>& clips, std::string_view id, std::string second_id, double time,
    double fps);

}  // namespace kavro_core::edits::effects

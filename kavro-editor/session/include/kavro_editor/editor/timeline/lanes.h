#pragma once
// Opening a new lane of the Music or Effects track for a clip moved or copied there: the lists the drop would
// install, shared by the session's move actions and the timeline's live preview of a drag.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_core/effects.h"
#include "kavro_core/lists.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/actions.h"

namespace kavro_editor::editor::timeline::drag {

/// Effect lanes the Effects track holds (0 to 3).
inline constexpr std::uint64_t EFFECT_LANES = 4;

/// The music clips with a new lane opened at `lane` and clip `id` moved there (or copied there as `copy_id`) to
/// `start`, ending by `latest_end`, lanes then renumbered densely. None when the clip cannot be placed or the
/// Music track would need more than its four lanes.
[[nodiscard]] std::optional<kavro_core::lists::List<kavro_core::music::MusicClip>> music_into_new_lane(
    const kavro_core::lists::List<kavro_core::music::MusicClip>& music, std::string_view id, std::uint64_t lane,
    Copy copy, std::string_view copy_id, double start, double latest_end);
/// The same for effect clips: lanes from `lane` on move up one, and no clip but the moved one may then lie past
/// the fourth lane.
[[nodiscard]] std::optional<kavro_core::lists::List<kavro_core::effects::EffectClip>> effect_into_new_lane(
    const kavro_core::lists::List<kavro_core::effects::EffectClip>& effects, std::string_view id, std::uint64_t lane,
    Copy copy, std::string_view copy_id, double start, double latest_end);

}  // namespace kavro_editor::editor::timeline::drag

#pragma once
// Opening a new lane of a layer, Music or Effects track for a clip moved or copied there: the lists the drop would
// install, shared by the session's move actions and the timeline's live preview of a drag.

#include <cstdint>
#include <optional>
#include <string_view>

#include "kavro_core/effects.h"
#include "kavro_core/lists.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"
#include "kavro_editor/editor/actions.h"

namespace kavro_editor::editor::timeline::drag {

/// Effect lanes the Effects track holds (0 to 3).
inline constexpr std::uint64_t EFFECT_LANES = 4;

/// The layers, music clips or effect clips with a new lane opened at `lane` (every lane from it on moved up one)
/// and clip `id` moved there (or copied there as `copy_id`) to `start`, ending by `latest_end`. Layers land as a
/// move lands them; music lanes are then renumbered densely and may not pass the Music track's four; effect lanes
/// are renumbered densely too, and no effect clip but the moved one may lie past the fourth lane before. None
/// when the clip cannot be placed.
template <class Clip>
[[nodiscard]] std::optional<kavro_core::lists::List<Clip>> clip_into_new_lane(
    const kavro_core::lists::List<Clip>& clips, std::string_view id, std::uint64_t lane, Copy copy,
    std::string_view copy_id, double start, double latest_end);

}  // namespace kavro_editor::editor::timeline::drag

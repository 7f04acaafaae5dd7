// Layer room: the main track is kept exactly as long as the other tracks need.
#pragma once

#include "kavro_core/model.h"

#include <optional>
#include <vector>

namespace kavro_core::edits::room {

/// Makes the main track reach `end` seconds (the latest end of the layers, music clips, effect clips and
/// captions): its trailing gaps are dropped and, when `end` lies more than 1 µs past the last remaining cut, one
/// gap cut (kept keys {"gap": true} only) runs from there to `end` rounded to the microsecond. None when the
/// track already has exactly this room.
[[nodiscard]] std::optional<lists::List<model::Item>> with_layer_room(const lists::List<model::Item>& cuts, double end);

/// The same on a list the caller gives up: the cuts are taken over (not copied) when a list is returned; when
/// none is, `cuts` is left as it was.
[[nodiscard]] std::optional<lists::List<model::Item>> with_layer_room(lists::List<model::Item>&& cuts, double end);

}  // namespace kavro_core::edits::room

// Edits shared by the clips that sit on lanes beside the main track with their own start and end: overlay layers,
// music clips and effect clips.
//
// Each operation is written once; what differs between the kinds (how a split point is found, which lane a move
// lands on, what a trim may reach, what follows a removal) is a rule of that kind kept beside its other edits.
// The operations are instantiated for `overlays::Overlay`, `music::MusicClip` and `effects::EffectClip`, each in
// the source of that kind's edits. Every function returns none when it refuses; a list given to take over
// (`std::move(list)`) is taken only when a changed list comes back. The per-kind functions in layers.h, music.h and
// effects.h are these operations with the contract each kind always had.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/lists.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::edits::timed {

/// Which edge a trim moves.
enum class Edge { Start, End };

/// Splits the first clip with `id` at `time`; the second piece takes `second_id` and follows the first in the
/// list. Layers and effect clips split on the frame grid of `fps` and keep a frame on each side; music splits at
/// the microsecond, keeps half a second on each side and leaves `fps` unread. None for an unknown id, a full list
/// or a piece too short.
template <class Clip>
[[nodiscard]] std::optional<lists::List<Clip>> split(lists::List<Clip>&& clips, std::string_view id,
                                                     std::string second_id, double time, double fps);

/// The clip `id` moved to `start` (kept within 0 … `limit` by its kind's rule) on the lane its kind finds from
/// `lane`; its place in the list stays. The same list when nothing moves. None for no lane free, and (except for
/// layers, which then stay) for an unknown id or a start that is not a number.
template <class Clip>
[[nodiscard]] std::optional<lists::List<Clip>> move(const lists::List<Clip>& clips, std::string_view id,
                                                    std::optional<std::uint64_t> lane, double start, double limit);

/// A copy of the clip `id` taking `copy_id` (a layer's copy leaves its group), appended and placed as `move`
/// places it. None for an unknown id, a full list or no lane free.
template <class Clip>
[[nodiscard]] std::optional<lists::List<Clip>> copy(const lists::List<Clip>& clips, std::string_view id,
                                                    std::optional<std::uint64_t> lane, std::string copy_id,
                                                    double start, double limit);

/// The clip `id` with one edge at `time`, stopped by its lane neighbours, `limit` and its kind's bounds. The same
/// list when nothing changes; none for an unknown id or a time the kind refuses.
template <class Clip>
[[nodiscard]] std::optional<lists::List<Clip>> trim(const lists::List<Clip>& clips, std::string_view id, Edge edge,
                                                    double time, double limit);

/// The list without the clips of `id` (layers then close up their lanes and dissolve groups of one); the same
/// list when no clip has the id.
template <class Clip>
[[nodiscard]] lists::List<Clip> remove(const lists::List<Clip>& clips, std::string_view id);

/// Every clip on `lane` or above one lane further up, freeing `lane`; nothing is compacted.
template <class Clip>
[[nodiscard]] lists::List<Clip> open_lane(lists::List<Clip> clips, std::uint64_t lane) {
    clips.edit_if([&](const Clip& c) { return c.lane >= lane; }, [](Clip& c) { ++c.lane; });
    return clips;
}

}  // namespace kavro_core::edits::timed

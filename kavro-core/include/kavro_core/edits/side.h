// Edits across every track at one time.
#pragma once

#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::side {

/// The tracks the user has locked: lane numbers of layers, music clips and effect clips, and the main track.
/// A clip on a locked lane, and the main track when it is locked, are left out of these edits.
struct Locks {
    std::set<std::uint64_t> layers;
    std::set<std::uint64_t> music;
    std::set<std::uint64_t> effects;  ///< not read here; kept for the callers that hand the locks on
    bool main = false;

    bool operator==(const Locks&) const = default;
};

/// Makes a new id for a piece: called with "ov" for a layer and "music" for a music clip; the result is the
/// whole id, prefix included.
using IdMaker = std::function<std::string(std::string_view kind)>;

/// The three tracks after `split_all_at`.
struct SplitTracks {
    lists::List<model::Item> cuts;
    lists::List<kavro_core::overlays::Overlay> layers;
    lists::List<kavro_core::music::MusicClip> music;

    bool operator==(const SplitTracks&) const = default;
};

/// Splits the main track, every layer and every music clip at `time` snapped to the frame grid of `fps`: the
/// cut under that time (unless the main track is locked; not a gap, both pieces at least a frame), and every
/// layer and music clip on an unlocked lane that runs more than 1 µs past it on both sides. Effect clips are not
/// touched. Nothing when nothing was split. The three lists are taken over only when tracks come back.
[[nodiscard]] std::optional<SplitTracks> split_all_at(lists::List<model::Item>&& cuts,
                                                      lists::List<kavro_core::overlays::Overlay>&& layers,
                                                      lists::List<kavro_core::music::MusicClip>&& music,
                                                      const Locks& locks, const IdMaker& new_id, double time,
                                                      double fps);

/// Which side of a time an edit looks at.
enum class Side { Before, After };

/// What lies on one side of a time: cut positions, layer ids and music clip ids, in track order.
struct SideSelection {
    std::vector<std::size_t> cuts;
    std::vector<std::string> layers;
    std::vector<std::string> music;

    bool operator==(const SideSelection&) const = default;
};

/// The clips reaching more than 1 µs past `time` on `side` (not snapped): no gaps, nothing of the main track when
/// it is locked, nothing on a locked lane.
[[nodiscard]] SideSelection side_selection(const lists::List<model::Item>& cuts,
                                           const lists::List<kavro_core::overlays::Overlay>& layers,
                                           const lists::List<kavro_core::music::MusicClip>& music, Side side,
                                           const Locks& locks, double time);

/// Whether removing a cut's side closes the hole (the later cuts move earlier) or leaves a gap.
enum class Ripple { No, Yes };

/// Whether the cut at `index` can be cut at `time` snapped to the frame grid of `fps`, leaving at least a frame on
/// each side: what `cut_side` needs, without making the pieces.
[[nodiscard]] bool can_cut_side(const lists::List<model::Item>& cuts, std::size_t index, double time, double fps);

/// The cut at `index` without its part on `side` of `time` snapped to the frame grid of `fps`. None for a gap,
/// an index out of range, or a piece shorter than a frame.
[[nodiscard]] std::optional<lists::List<model::Item>> cut_side(const lists::List<model::Item>& cuts, std::size_t index,
                                                               Side side, Ripple ripple, double time, double fps);

/// The layer `id` without its part on `side` of `time` snapped to the frame grid of `fps` (its end moved for
/// After, its start for Before): at least a frame removed and 0.499999 s kept, else none. None too for an
/// unknown id or no change.
[[nodiscard]] std::optional<lists::List<kavro_core::overlays::Overlay>> overlay_side(
    const lists::List<kavro_core::overlays::Overlay>& layers, std::string_view id, Side side, double time, double fps,
    double latest_end);

}  // namespace kavro_core::edits::side

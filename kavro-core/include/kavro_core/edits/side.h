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

}  // namespace kavro_core::edits::side

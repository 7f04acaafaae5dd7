// The same edge of several picked layers and music clips trimmed together by one drag.
#pragma once

#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <string>
#include <vector>

namespace kavro_core::edits::trim_together {

/// Which edge the drag moves.
enum class Edge { Start, End };

/// Both lists after a joint trim.
struct Trimmed {
    lists::List<kavro_core::overlays::Overlay> overlays;
    lists::List<kavro_core::music::MusicClip> music;

    bool operator==(const Trimmed&) const = default;
};

/// Every picked layer and music clip whose `edge` lies within half a frame of `old_time` trimmed to `new_time`
/// (each by its own rules, bounded by `latest_end`); the others, and ids not found, are left alone. Always
/// returns both lists.
[[nodiscard]] Trimmed trim_together(const lists::List<kavro_core::overlays::Overlay>& overlays,
                                    const lists::List<kavro_core::music::MusicClip>& music,
                                    const std::vector<std::string>& overlay_ids,
                                    const std::vector<std::string>& music_ids, double old_time, double new_time,
                                    double fps, double latest_end, Edge edge);

}  // namespace kavro_core::edits::trim_together

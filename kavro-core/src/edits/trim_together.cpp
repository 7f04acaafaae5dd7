/*
 * Moves the same edge of several overlays and music clips to a new time, taking only the clips
 * whose edge lay at the old one. Each trim works on the list left by the trim before it, and both
 * lists come back together even if no clip moved.
 */
#include "kavro_core/edits/trim_together.h"

#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::trim_together {

namespace {

// The clip of `id` whose dragged edge lies at the old time, within half a frame.
template <class Clip>
bool edge_at(const lists::List<Clip>& clips, const std::string& id, Edge edge, double old_time, double fps) {
    auto it = std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; });
    // An id that is not in the list is passed over without an error.
    if (it == clips.end()) return false;
    const double at = edge == Edge::End ? it->end : it->start;
    // At 30 fps the tolerance is about 0.0167, so for an old time of 2.0 an edge at 2.01 matches
    // and one at 2.02 does not.
    return std::abs(at - old_time) <= 0.5 / fps;
}

}  // namespace

Trimmed trim_together(const lists::List<kavro_core::overlays::Overlay>& overlays,
                      const lists::List<kavro_core::music::MusicClip>& music,
                      const std::vector<std::string>& overlay_ids, const std::vector<std::string>& music_ids,
                      double old_time, double new_time, double fps, double latest_end, Edge edge) {
    Trimmed out{overlays, music};
    for (const std::string& id : overlay_ids) {
        if (!edge_at(out.overlays, id, edge, old_time, fps)) continue;
        out.overlays = layers::trim_overlay(
            out.overlays, id, edge == Edge::End ? layers::Edge::End : layers::Edge::Start, new_time, latest_end);
    }
    for (const std::string& id : music_ids) {
        if (!edge_at(out.music, id, edge, old_time, fps)) continue;
        // An empty result keeps the music list as it stands, and the remaining ids are still
        // tried.
        if (auto trimmed = edits::music::trim_clip(
                out.music, id, edge == Edge::End ? edits::music::Edge::End : edits::music::Edge::Start, new_time,
                latest_end)) {
            out.music = std::move(*trimmed);
        }
    }
    return out;
}

}  // namespace kavro_core::edits::trim_together

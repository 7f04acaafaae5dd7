/*
 * Splits the cut, layers and sounds that lie under one time, leaving out locked tracks and lanes.
 * split_all_at first picks what to split from the untouched lists, then takes the lists over and
 * splits them in turn. When no split succeeds it moves the lists back into the caller's variables
 * and returns nothing.
 */
#include "kavro_core/edits/side.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/frame_grid.h"

#include <cmath>

namespace kavro_core::edits::side {

using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

namespace {

// A clip that only touches `t` with an edge, or passes it by a microsecond or less, is not cut.
bool spans(double start, double end, double t) { return start < t - 0.000001 && end > t + 0.000001; }

// The clips of the given list that a split at `t` may cut, by id, read before any of them is split.
template <class Clip>
std::vector<std::string> under(const lists::List<Clip>& clips, const std::set<std::uint64_t>& locked, double t) {
    std::vector<std::string> ids;
    for (const Clip& c : clips) {
        if (!locked.contains(c.lane) && spans(c.start, c.end, t)) ids.push_back(c.id);
    }
    return ids;
}

// The position of the cut under `t` when it can be split there.
std::optional<std::size_t> cut_to_split(const lists::List<model::Item>& cuts, double t, double fps) {
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const model::Item& cut = cuts[i];
        if (!(cut.start <= t + 0.000001 && t < cut.end - 0.000001)) continue;
        // The first cut under the time decides: if it refuses the split, no later one is tried.
        if (!cuts::splittable(cut, t, fps)) return std::nullopt;
        return i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SplitTracks> split_all_at(lists::List<model::Item>&& cuts, lists::List<Overlay>&& layers,
                                        lists::List<MusicClip>&& music, const Locks& locks, const IdMaker& new_id,
                                        double time, double fps) {
    // Snapped once, so every track is split at the same frame time.
    const double t = frame_grid::snap(time, fps);
    const std::optional<std::size_t> cut = locks.main ? std::nullopt : cut_to_split(cuts, t, fps);
    const std::vector<std::string> layer_ids = under(layers, locks.layers, t);
    const std::vector<std::string> music_ids = under(music, locks.music, t);

    SplitTracks out{std::move(cuts), std::move(layers), std::move(music)};
    bool split = false;
    if (cut) {
        out.cuts = cuts::split_at_frame(std::move(out.cuts), *cut, t, fps);
        split = true;
    }
    // Goes by id because each split adds a clip, which would make stored positions wrong. The new
    // id is made before the outcome is known, so a refused split uses one up.
    for (const std::string& id : layer_ids) {
        if (auto done = layers::split_overlay_at(std::move(out.layers), id, new_id("ov"), t, fps)) {
            out.layers = std::move(done->first);
            split = true;
        }
    }
    for (const std::string& id : music_ids) {
        if (auto done = music::split_clip(std::move(out.music), id, new_id("music"), t)) {
            out.music = std::move(*done);
            split = true;
        }
    }
    if (split) return out;
    // Nothing was split, so nothing was changed: the caller keeps its lists.
    cuts = std::move(out.cuts);
    layers = std::move(out.layers);
    music = std::move(out.music);
    return std::nullopt;
}

}  // namespace kavro_core::edits::side

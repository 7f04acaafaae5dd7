// What lies on one side of a time, and cutting away one side of a cut or a layer.
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::side {

using kavro_core::music::MusicClip;
using kavro_core::overlays::Overlay;

namespace {

constexpr double NEAR = 0.000001;

// A clip running across `t` is on both sides: one from 2 to 6 is found at 4 for After and for
// Before alike.
bool on_side(double start, double end, Side side, double t) {
    return side == Side::After ? end > t + NEAR : start < t - NEAR;
}

template <class Clip>
std::vector<std::string> ids_on_side(const lists::List<Clip>& clips, const std::set<std::uint64_t>& locked, Side side,
                                     double t) {
    std::vector<std::string> ids;
    for (const Clip& c : clips) {
        if (!locked.contains(c.lane) && on_side(c.start, c.end, side, t)) ids.push_back(c.id);
    }
    return ids;
}

double snapped(double time, double fps) { return frame_grid::snap(time, fps); }

}  // namespace

// Cuts are given by position, layers and sounds by id. Gaps are never selected, and a locked main
// track adds no cuts. The time is used as it comes, without snapping to a frame.
SideSelection side_selection(const lists::List<model::Item>& cuts, const lists::List<Overlay>& layers,
                             const lists::List<MusicClip>& music, Side side, const Locks& locks, double time) {
    SideSelection out;
    if (!locks.main) {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (!model::is_gap(cuts[k]) && on_side(cuts[k].start, cuts[k].end, side, time)) out.cuts.push_back(k);
        }
    }
    out.layers = ids_on_side(layers, locks.layers, side, time);
    out.music = ids_on_side(music, locks.music, side, time);
    return out;
}

bool can_cut_side(const lists::List<model::Item>& cuts, std::size_t index, double time, double fps) {
    if (index >= cuts.size() || model::is_gap(cuts[index])) return false;
    // Checked before the division below, and negated so that a rate that is not a number is
    // refused.
    if (!(fps > 0) || !std::isfinite(fps)) return false;
    const double t = snapped(time, fps);
    // Slightly under a frame, so a piece of exactly one frame is not refused through rounding.
    const double frame = 1 / fps - 0.000000001;
    const model::Item& cut = cuts[index];
    // Written so that a time that is not a number is refused as well.
    return t - cut.start >= frame && cut.end - t >= frame && cuts::splittable(cut, t, fps);
}

// Splits the cut at the frame and deletes one half.
std::optional<lists::List<model::Item>> cut_side(const lists::List<model::Item>& cuts, std::size_t index, Side side,
                                                 Ripple ripple, double time, double fps) {
    if (!can_cut_side(cuts, index, time, fps)) return std::nullopt;
    const double t = snapped(time, fps);
    lists::List<model::Item> split = cuts::split_at_frame(cuts, index, t, fps);
    if (split.size() != cuts.size() + 1) return std::nullopt;
    // After the split the left half keeps the position and the right half follows it: for index 3,
    // Before removes 3 and After removes 4.
    const std::size_t removed = side == Side::Before ? index : index + 1;
    if (ripple == Ripple::Yes) return own_track::ripple_delete(split, {removed});
    return gaps::delete_cuts(split, {removed});
}

// Trims the layer's edge on the given side to the time, and gives nothing for an unknown id.
std::optional<lists::List<Overlay>> overlay_side(const lists::List<Overlay>& layers, std::string_view id, Side side,
                                                 double time, double fps, double latest_end) {
    const auto it = std::find_if(layers.begin(), layers.end(), [&](const Overlay& o) { return o.id == id; });
    if (it == layers.end()) return std::nullopt;
    const double t = snapped(time, fps);
    const double removed = side == Side::After ? it->end - t : t - it->start;
    const double kept = side == Side::After ? t - it->start : it->end - t;
    // At least a frame must go and about half a second must stay. For a layer from 2 to 5 at 2.4,
    // After would keep 0.4 and is refused, while Before keeps 2.6 and passes this test. Values
    // that are not numbers fail it too.
    if (!(removed >= 1 / fps - NEAR) || !(kept >= 0.499999)) return std::nullopt;
    const auto edge = side == Side::After ? layers::Edge::End : layers::Edge::Start;
    lists::List<Overlay> out = layers::trim_overlay(layers, id, edge, t, latest_end);
    // An unchanged list means the trim did nothing, which is reported as no edit.
    if (out == layers) return std::nullopt;
    return out;
}

}  // namespace kavro_core::edits::side

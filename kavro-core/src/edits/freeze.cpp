/*
 * Replaces a video cut, or part of it, with a still picture at a given time, in two ways. One
 * makes the still a piece of its own with a fixed length and lays the track out again. The other
 * lets the still cover time the cut already has, so no cut outside it moves. Both first check the
 * cut, snap the time to a frame, and then build the still through the same helper. They return the
 * new list with the still's position, or nothing when the freeze can't be made.
 */
#include "kavro_core/edits/freeze.h"
#include "kavro_core/frame_grid.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/paste.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kavro_core::edits::freeze {

using model::Item;

namespace {

constexpr double SAME = 1e-9;
constexpr std::string_view SOURCE_KEYS[] = {"transitionIn", "hookIntro", "item", "itemIndex", "overlay"};
constexpr std::string_view LOOK_KEYS[] = {"transform", "adjust", "animation", "opacity", "crop",
                                          "flip",      "filter", "chroma",    "mask",    "grade"};

// The bounds check has to come first, since the later tests index the list, and the visual is
// tested before its kind is read.
bool freezable(const lists::List<Item>& cuts, std::size_t index) {
    return index < cuts.size() && !model::is_gap(cuts[index]) && cuts[index].shot().visual &&
           cuts[index].shot().visual->kind == "video";
}

// Puts `pieces` where the cut at `index` stood. `index` must be inside the list, as the tail is
// copied from `index` + 1.
lists::List<Item> around(const lists::List<Item>& cuts, std::size_t index, lists::List<Item> pieces) {
    lists::List<Item> out(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(index));
    std::move(pieces.begin(), pieces.end(), std::back_inserter(out));
    out.insert(out.end(), cuts.begin() + static_cast<std::ptrdiff_t>(index) + 1, cuts.end());
    return out;
}

}  // namespace

// Builds the still from an empty item, so only what is named here carries over. The source's
// "keys" are not copied, nor is its video offset.
Item still_of(const Item& source, model::Visual picture, const LookAt& look, double local) {
    Item still;
    still.index_shift = source.index_shift;
    still.start = source.start;
    still.end = source.end;
    auto& shot = still.edit_shot();
    shot.keyword = source.shot().keyword;
    shot.phrase_index = source.shot().phrase_index;
    shot.visual = std::move(picture);
    shot.motion = own_track::neutral_motion();
    still.extra["chosen"] = true;
    for (std::string_view key : SOURCE_KEYS) {
        if (const json::Value* v = source.extra.if_contains(key)) still.extra[key] = *v;
    }
    // With a `look` function the looks are taken as they stand at `local` seconds into the cut,
    // which holds an animated value at the frozen moment. Without one, the cut's plain values are
    // used.
    const json::Kept evaluated = look ? look(source, local) : source.extra;
    for (std::string_view key : LOOK_KEYS) {
        if (const json::Value* v = evaluated.if_contains(key)) still.extra[key] = *v;
    }
    return still;
}

Item held(Item cut) {
    json::remove(cut.extra, "keys");
    return cut;
}

std::optional<Frozen> freeze_own(const lists::List<Item>& cuts, std::size_t index, const model::Visual& picture,
                                 const LookAt& look, double time, double fps) {
    if (!freezable(cuts, index)) return std::nullopt;
    const double t = frame_grid::snap(time, fps);
    const Item& cut = cuts[index];
    const double s = cut.start;
    const double e = cut.end;
    if (!std::isfinite(t)) return std::nullopt;
    Item still = still_of(cut, picture, look, std::min(std::max(t - s, 0.0), e - s));
    still.start = 0;
    still.end = STILL_SECONDS;
    json::remove(still.extra, "transitionIn");

    // For a cut from 2 to 5 at 30 fps, a time of 2 is on the first frame and puts the still before
    // the cut; 5 - 1/30 is on the last and puts it after. Times between split the cut. SAME
    // absorbs rounding in these comparisons.
    const bool at_first = t - s < 1 / fps - SAME;
    const bool at_last = e - t <= 1 / fps + SAME;
    if (at_first || at_last) {
        Item frozen = cut;
        lists::List<Item> pieces;
        if (at_first) {
            // The still now opens the run, so the transition from the previous cut moves to it and
            // leaves the footage.
            if (const json::Value* tr = frozen.extra.if_contains("transitionIn")) {
                still.extra["transitionIn"] = *tr;
                json::remove(frozen.extra, "transitionIn");
            }
            pieces = {std::move(still), std::move(frozen)};
        } else {
            pieces = {std::move(frozen), std::move(still)};
        }
        pieces = cuts::split_looks(cut, std::move(pieces));
        if (pieces.size() < 2) return std::nullopt;
        const std::size_t at = at_first ? index : index + 1;
        // The still carried no "keys" into split_looks, so this drops whatever that call gave it,
        // and the held picture does not animate.
        pieces.set(at - index, held(std::move(pieces[at - index])));
        return Frozen{own_track::laid_out(around(cuts, index, std::move(pieces))), at};
    }

    lists::List<Item> split = cuts::split_at_frame(cuts, index, t, fps);
    // A successful split adds exactly one cut; any other size means there are no two halves to put
    // the still between.
    if (split.size() != cuts.size() + 1) return std::nullopt;
    lists::List<Item> pieces = cuts::split_looks(cut, {split[index], std::move(still), split[index + 1]});
    if (pieces.size() < 3) return std::nullopt;
    pieces.set(1, held(std::move(pieces[1])));
    lists::List<Item> out = own_track::laid_out(around(cuts, index, std::move(pieces)));
    out = paste::fit_transitions_at(std::move(out), {index, index + 1, index + 2, index + 3}, fps);
    return Frozen{std::move(out), index + 1};
}

// Keeps the track's timing. For a cut from 2 to 5 frozen at 3, the footage keeps 2 to 3 and the
// still takes 3 to 5; on the first frame the still takes the whole cut.
std::optional<Frozen> freeze_voice(const lists::List<Item>& cuts, std::size_t index, const model::Visual& picture,
                                   const LookAt& look, double time, double fps) {
    if (!freezable(cuts, index)) return std::nullopt;
    const double t = frame_grid::snap(time, fps);
    const Item& cut = cuts[index];
    if (t - cut.start < 1 / fps - SAME) {
        lists::List<Item> out = cuts;
        out.set(index, still_of(cut, picture, look, 0));
        return Frozen{std::move(out), index};
    }
    lists::List<Item> out = cuts::split_at_frame(cuts, index, t, fps);
    if (out.size() != cuts.size() + 1) return std::nullopt;
    // The second half starts at the frozen moment, so its looks are read at local time 0.
    out.set(index + 1, still_of(out[index + 1], picture, look, 0));
    out = paste::fit_transitions_at(std::move(out), {index, index + 1, index + 2}, fps);
    return Frozen{std::move(out), index + 1};
}

}  // namespace kavro_core::edits::freeze

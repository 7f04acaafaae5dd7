#include "kavro_core/edits/gaps.h"

#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/keys.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <utility>

namespace kavro_core::edits::gaps {

using model::Item;

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);
// A cut moved into a gap snaps to the gap's ends, or fills it whole, within one frame at 30 fps.
constexpr double SNAP = 1.0 / 30;

using model::renumber;

// Closes the gap at `p` in place, `next` being the position of the cut after it in the track (NONE when the gap
// is last). The gap itself is left for the caller to remove; returns whether it is to go.
bool close_in_place(lists::List<Item>& cuts, std::size_t p, std::size_t next) {
    const double g0 = cuts[p].start;
    const double g1 = cuts[p].end;
    if (p > 0 && !model::is_gap(cuts[p - 1])) {
        Item& before = cuts.edit(p - 1);
        before.end = g1;
        before = edits::cuts::fit_video_offset(std::move(before));
        return true;
    }
    if (next == NONE || model::is_gap(cuts[next])) return false;
    Item& after = cuts.edit(next);
    const double old_start = after.start;
    if (model::shown(after).is_clip()) {
        // The footage starts earlier by what the stretch plays, so the frames already shown stay in place.
        const double rate = speed::rate_of(model::shown(after));
        after.video_offset = std::max(after.video_offset - (g1 - g0) * rate, 0.0);
    }
    after.start = g0;
    if (const json::Value* keys = after.extra.if_contains("keys")) {
        set_keys(after.extra, shift_keys(keys, g0 - old_start));
    }
    json::remove(after.extra, "transitionIn");
    return true;
}

}  // namespace

bool trailer(const Item& cut) { return json::flag_of(cut.extra, "hookIntro"); }

Item as_gap(const Item& cut) {
    Item gap;
    gap.index_shift = cut.index_shift;
    gap.start = cut.start;
    gap.end = cut.end;
    gap.phrase_index = cut.phrase_index;
    gap.keyword = cut.keyword;
    gap.motion = own_track::neutral_motion();
    gap.extra["gap"] = true;
    if (trailer(cut)) gap.extra["hookIntro"] = true;
    return gap;
}

lists::List<Item> delete_cuts(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions) {
    lists::List<Item> out = cuts;
    bool any = false;
    for (std::size_t p : positions) {
        if (p >= cuts.size() || model::is_gap(cuts[p])) continue;
        out.set(p, as_gap(cuts[p]));
        any = true;
    }
    if (!any) return out;
    return tidy_gaps(std::move(out));
}

lists::List<Item> tidy_gaps(lists::List<Item> cuts) {
    if (std::none_of(cuts.begin(), cuts.end(), [](const Item& c) { return model::is_gap(c); })) return cuts;
    lists::List<Item> out;
    out.reserve(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        const bool gap = model::is_gap(cut);
        const bool after_gap = !out.empty() && model::is_gap(out.back());
        if (gap && after_gap && trailer(cut) == trailer(out.back())) {
            out.edit_back().end = cut.end;
            continue;
        }
        out.push_back_from(cuts, k);
        // A transition needs a picture on both sides of the edit point.
        if ((gap || after_gap) && cut.extra.contains("transitionIn")) {
            json::remove(out.edit_back().extra, "transitionIn");
        }
    }
    renumber(out);
    return out;
}

lists::List<Item> close_gap(const lists::List<Item>& cuts, std::size_t position) {
    lists::List<Item> out = cuts;
    if (position >= out.size() || !model::is_gap(out[position])) return out;
    const std::size_t next = position + 1 < out.size() ? position + 1 : NONE;
    if (!close_in_place(out, position, next)) return out;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(position));
    renumber(out);
    return out;
}

lists::List<Item> close_all_gaps(const lists::List<Item>& cuts) {
    lists::List<Item> out = cuts;
    // Closing the gap at p only changes p − 1 or the next cut still standing after p, and only removes p: going
    // from the last position to the first, each position still holds what it held, and the removed gaps are
    // dropped in one pass at the end.
    std::vector<bool> gone(out.size(), false);
    bool any = false;
    std::size_t next = NONE;
    for (std::size_t p = out.size(); p-- > 0;) {
        if (model::is_gap(out[p]) && close_in_place(out, p, next)) {
            gone[p] = any = true;
        } else {
            next = p;
        }
    }
    if (!any) return out;
    lists::List<Item> kept;
    kept.reserve(out.size());
    for (std::size_t p = 0; p < out.size(); ++p) {
        if (!gone[p]) kept.push_back_from(out, p);
    }
    out = std::move(kept);
    renumber(out);
    return out;
}

lists::List<Item> without_end_gap(lists::List<Item> cuts) {
    while (!cuts.empty() && model::is_gap(cuts.back())) cuts.pop_back();
    return cuts;
}

std::optional<lists::List<Item>> move_cut_to_gap(const lists::List<Item>& cuts, std::size_t from, std::size_t gap,
                                                 double t) {
    if (from >= cuts.size() || gap >= cuts.size() || model::is_gap(cuts[from]) || !model::is_gap(cuts[gap])) {
        return std::nullopt;
    }
    const Item& hole = cuts[gap];
    const double g0 = hole.start;
    const double g1 = hole.end;
    const double d = cuts[from].end - cuts[from].start;
    if (d > (g1 - g0) + 0.000000001) return std::nullopt;

    double s = g0;
    double e = g1;
    if ((g1 - g0) - d >= SNAP) {
        s = std::min(std::max(t - d / 2, g0), g1 - d);
        if (s - g0 < SNAP) s = g0;
        if (g1 - (d + s) < SNAP) s = g1 - d;
        e = std::min(g1, d + s);
    }
    Item moved = cuts[from];
    moved.start = s;
    moved.end = e;
    moved.phrase_index = hole.phrase_index;
    json::remove(moved.extra, "hookIntro");
    if (trailer(hole)) json::set(moved.extra, "hookIntro", true);
    json::remove(moved.extra, "transitionIn");

    lists::List<Item> out;
    out.reserve(cuts.size() + 2);
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (k == from) {
            out.push_back(as_gap(cuts[k]));
        } else if (k == gap) {
            if (s > g0 + 0.000000001) {
                out.push_back(hole);
                out.edit_back().end = s;
            }
            const double moved_end = moved.end;
            out.push_back(std::move(moved));
            if (moved_end < g1 - 0.000000001) {
                out.push_back(hole);
                out.edit_back().start = moved_end;
            }
        } else {
            out.push_back_from(cuts, k);
        }
    }
    renumber(out);
    return tidy_gaps(std::move(out));
}

}  // namespace kavro_core::edits::gaps

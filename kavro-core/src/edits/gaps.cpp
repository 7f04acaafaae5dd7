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
        after.edit_shot().video_offset = std::max(after.shot().video_offset - (g1 - g0) * rate, 0.0);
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
    auto& shot = gap.edit_shot();
    shot.phrase_index = cut.shot().phrase_index;
    shot.keyword = cut.shot().keyword;
    shot.motion = own_track::neutral_motion();
    gap.extra["gap"] = true;
    if (trailer(cut)) gap.extra["hookIntro"] = true;
    return gap;
}

namespace {

// What tidying changes in a track, found by one pass over it: a delete in a long tidy track changes a cut or two,
// where building the track again touched every cut. A gap merges into the gap before it (with the same hook mark),
// which has then taken in every gap of the run; a cut that stays loses its transition when it is a gap or follows
// one, and is numbered by its place.
// What tidying does to one cut, given whether it is a gap and what the cut before it was.
struct Look {
    bool hook = false;              // a gap of the hook intro
    bool merges = false;            // merged into the gap before it
    bool loses_transition = false;  // (when it stays)
    bool renumbered = false;        // (when it stays)
};

Look look_at(const Item& cut, bool gap, bool after_gap, bool after_trailer) {
    Look look;
    look.hook = gap && trailer(cut);
    look.merges = gap && after_gap && look.hook == after_trailer;
    if (!look.merges) {
        // A transition needs a picture on both sides of the edit point.
        look.loses_transition = (gap || after_gap) && cut.extra.contains("transitionIn");
        look.renumbered = cut.index_shift != 0;
    }
    return look;
}

struct Tidying {
    std::vector<std::size_t> merged;
    std::vector<std::pair<std::size_t, double>> stretched;  // (a gap that takes in the gaps after it, its new end)
    std::vector<std::size_t> without_transition;
    std::vector<std::size_t> renumbered;
    bool any_gap = false;

    // Looks at the cuts [from, to); the cut before `from`, when there is one, must not be a gap.
    void scan(const lists::List<Item>& cuts, std::size_t from, std::size_t to) {
        bool after_gap = false;
        bool after_trailer = false;
        std::size_t head = from;  // the gap the run of gaps so far merges into
        for (std::size_t k = from; k < to; ++k) {
            const Item& cut = cuts[k];
            const bool gap = model::is_gap(cut);
            const Look look = look_at(cut, gap, after_gap, after_trailer);
            if (look.merges) {
                merged.push_back(k);
                if (stretched.empty() || stretched.back().first != head) {
                    stretched.emplace_back(head, cut.end);
                } else {
                    stretched.back().second = cut.end;
                }
            } else {
                if (gap) head = k;
                if (look.loses_transition) without_transition.push_back(k);
                if (look.renumbered) renumbered.push_back(k);
            }
            any_gap = any_gap || gap;
            after_gap = gap;
            after_trailer = look.hook;
        }
    }

    [[nodiscard]] bool changes_nothing() const {
        return merged.empty() && without_transition.empty() && renumbered.empty();
    }

    lists::List<Item> apply(lists::List<Item> cuts) const {
        for (const std::size_t k : without_transition) json::remove(cuts.edit(k).extra, "transitionIn");
        for (const auto& [k, end] : stretched) cuts.edit(k).end = end;
        // Taking the merged gaps out moves the cuts after them without changing their numbers relative to their
        // places.
        for (const std::size_t k : renumbered) cuts.edit(k).index_shift = 0;
        cuts.erase_at(merged);
        return cuts;
    }
};

// The first cut of the run of gaps just before `k` (`k` itself when the cut before it is no gap).
std::size_t run_start(const lists::List<Item>& cuts, std::size_t k) {
    while (k > 0 && model::is_gap(cuts[k - 1])) --k;
    return k;
}

}  // namespace

lists::List<Item> delete_cuts(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions, Known known) {
    lists::List<Item> out = cuts;
    std::vector<std::size_t> made;
    for (std::size_t p : positions) {
        if (p >= cuts.size() || model::is_gap(cuts[p])) continue;
        out.set(p, as_gap(cuts[p]));
        made.push_back(p);
    }
    if (made.empty()) return out;
    if (known != Known::Tidy) return tidy_gaps(std::move(out));
    // In a tidy track only the new gaps can be merged or take a transition away: each is looked at with the run of
    // gaps it joins and the cut after that run.
    std::sort(made.begin(), made.end());
    Tidying tidying;
    std::size_t done = 0;  // the cuts before this are looked at
    for (const std::size_t p : made) {
        if (p < done) continue;
        std::size_t to = p + 1;
        while (to < out.size() && model::is_gap(out[to])) ++to;
        to = std::min(to + 1, out.size());
        const std::size_t from = std::max(run_start(out, p), done);
        tidying.scan(out, from, to);
        done = to;
    }
    return tidying.apply(std::move(out));
}

lists::List<Item> tidy_gaps(lists::List<Item> cuts) {
    Tidying tidying;
    tidying.scan(cuts, 0, cuts.size());
    if (!tidying.any_gap) return cuts;
    return tidying.apply(std::move(cuts));
}

void TidyWalk::step(const Item& cut, bool gap) {
    const Look look = look_at(cut, gap, after_gap_, after_trailer_);
    tidy_ = tidy_ && !look.merges && !look.loses_transition && !look.renumbered;
    after_gap_ = gap;
    after_trailer_ = look.hook;
}

bool tidy_between(const lists::List<Item>& cuts, std::size_t from, std::size_t to) {
    Tidying tidying;
    tidying.scan(cuts, run_start(cuts, from), std::min(to, cuts.size()));
    return tidying.changes_nothing();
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
    moved.edit_shot().phrase_index = hole.shot().phrase_index;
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

#include "kavro_core/own_track.h"

#include "detail/own_times.h"
#include "kavro_core/edits/gaps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <utility>

namespace kavro_core::own_track {

using model::Item;

json::Object neutral_motion() { return json::Object{{"zoomFrom", 1}, {"zoomTo", 1}, {"panX", 0}, {"panY", 0}}; }

namespace {
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
}  // namespace

namespace {

// How `lay_out` marks the cuts it lays out for following (as `edits::link::tag_items` marks a track in `epoch`).
struct Marking {
    std::uint64_t epoch = 0;
    /// Marking starts at this cut at the latest (one the change made, which no other list shares).
    std::size_t from = SIZE_MAX;
};

// The cuts a layout reads and changes, in place: every cut of the list is laid out, and a moved one is copied
// when another list shares it.
class InPlace {
  public:
    explicit InPlace(lists::List<Item>& cuts) : cuts_(cuts), moving_(cuts) {}
    [[nodiscard]] const Item& at(std::size_t k, std::size_t /*j*/) const { return cuts_[k]; }
    [[nodiscard]] static double length(std::size_t /*k*/, const Item& cut) { return cut.end - cut.start; }
    [[nodiscard]] static bool loses_transition(std::size_t /*k*/, const Item& /*cut*/) { return false; }
    void keep(std::size_t /*j*/) {}
    [[nodiscard]] Item& move(std::size_t k, std::size_t /*j*/) { return moving_.edit(k); }

  private:
    lists::List<Item>& cuts_;
    // A delete early in a long track moves every cut after it.
    lists::List<Item>::Batch moving_;
};

// The cuts a layout reads from a track before cuts were taken out of it, making the laid-out track in the same
// pass: a cut that stays where it was is shared, one that moves is copied.
class Remade {
  public:
    Remade(lists::List<Item>& out, const lists::List<Item>& from, std::size_t kept)
        : from_(from), made_(out, from, kept) {}
    [[nodiscard]] const Item& at(std::size_t /*k*/, std::size_t j) const { return from_[j]; }
    [[nodiscard]] static double length(std::size_t /*k*/, const Item& cut) { return cut.end - cut.start; }
    [[nodiscard]] static bool loses_transition(std::size_t /*k*/, const Item& /*cut*/) { return false; }
    void keep(std::size_t j) { made_.share(j); }
    [[nodiscard]] Item& move(std::size_t /*k*/, std::size_t j) { return made_.copy(j); }

  private:
    const lists::List<Item>& from_;
    lists::List<Item>::Remake made_;
};

// The cuts a layout reads from a track in which the cut at `position` was changed to `cut`, making the laid-out
// track in the same pass: a cut that stays where it was is shared, one that moves is copied, and the changed cut is
// a copy of `cut` either way. Copying the whole table first and then replacing the moved half of it counted every
// moved cut's storage twice over.
class Changed {
  public:
    Changed(lists::List<Item>& out, const lists::List<Item>& from, std::size_t position, const Item& cut)
        : from_(from), position_(position), cut_(cut), made_(out, from, from.size()) {}
    [[nodiscard]] const Item& at(std::size_t /*k*/, std::size_t j) const { return j == position_ ? cut_ : from_[j]; }
    [[nodiscard]] static double length(std::size_t /*k*/, const Item& cut) { return cut.end - cut.start; }
    [[nodiscard]] static bool loses_transition(std::size_t /*k*/, const Item& /*cut*/) { return false; }
    void keep(std::size_t j) {
        if (j == position_) {
            (void)move(j, j);
        } else {
            made_.share(j);
        }
    }
    [[nodiscard]] Item& move(std::size_t /*k*/, std::size_t j) {
        Item& made = made_.copy(j);
        if (j == position_) made = cut_;
        return made;
    }

  private:
    const lists::List<Item>& from_;
    std::size_t position_;
    const Item& cut_;
    lists::List<Item>::Remake made_;
};

// What one layout pass found.
struct Laid {
    bool rising = true;  ///< the cuts laid out rise along the track (starts and ends, as `TrackFacts::sorted` asks)
    std::size_t first_marked = 0;
};

// Lays out `n` cuts through `cuts` (`InPlace`, `Remade` or `Placed`): cut `k` of the result is cut `j` of what `cuts`
// reads, `j` being `k` plus the number of `dropped` positions (ascending) at or before it. Whether the cuts rise is
// worked out from the times being written so that no cut is read twice. With a marking, every cut from the first one
// moved or the first place a cut left on is marked where the layout reads it anyway; the cuts before are the stored
// cuts of the track before in their places. With no cut dropped, the pass may start at cut `from` when the cuts
// before it are known to be laid out already (and to rise).
template <class Cuts>
Laid lay_out_pass(Cuts& cuts, std::size_t n, const std::vector<std::size_t>& dropped, const Marking* marking,
                  std::size_t from = 0) {
    double end = from > 0 ? cuts.at(from - 1, from - 1).end : 0;
    double last_start = from > 0 ? cuts.at(from - 1, from - 1).start : 0;
    Laid found{true, n};
    std::size_t gone = 0;  // of the dropped positions, those before the cut at hand
    bool marking_now = false;
    for (std::size_t k = from; k < n; ++k) {
        while (gone < dropped.size() && dropped[gone] <= k + gone) ++gone;
        const std::size_t j = k + gone;
        const Item& cut = cuts.at(k, j);
        const double was = cut.start;
        const double start = end;
        // Each start is the previous end as it stands, so rounding never accumulates across the track.
        const double stop = json::round_us(end + cuts.length(k, cut));
        const bool strip = cuts.loses_transition(k, cut);
        const bool moves = !same_bits(cut.start, start) || !same_bits(cut.end, stop) || cut.index_shift != 0 || strip;
        if (marking != nullptr && !marking_now && (moves || gone > 0 || k >= marking->from)) {
            marking_now = true;
            found.first_marked = k;
        }
        const Item* laid = &cut;
        // A cut already in its place stays shared.
        if (moves) {
            Item& moved = cuts.move(k, j);
            moved.start = start;
            moved.end = stop;
            moved.index_shift = 0;
            if (strip) json::remove(moved.extra, "transitionIn");
            laid = &moved;
        } else {
            cuts.keep(j);
        }
        if (marking_now) laid->mark.set({marking->epoch, j, was});
        if (k > 0) found.rising = found.rising && start >= last_start && stop >= end;
        last_start = start;
        end = stop;
    }
    return found;
}

// Nothing comes before the first cut for a transition to lead from.
void drop_first_transition(lists::List<Item>& cuts, const Laid& laid, const Marking* marking) {
    if (cuts.empty() || !cuts.front().extra.contains("transitionIn")) return;
    // The first cut is no longer the stored one: it and the cuts up to the first marked are marked too.
    for (std::size_t k = 0; marking != nullptr && k < laid.first_marked; ++k) {
        cuts[k].mark.set({marking->epoch, k, cuts[k].start});
    }
    json::remove(cuts.edit(0).extra, "transitionIn");
}

// The cuts of `from` without those at `dropped` (ascending, each in range and named once), laid out, made in one
// pass; whether they rise along the track.
bool lay_out_without(lists::List<Item>& out, const lists::List<Item>& from, const std::vector<std::size_t>& dropped,
                     const Marking* marking) {
    const std::size_t kept = from.size() - dropped.size();
    Laid laid;
    {
        Remade remade(out, from, kept);
        laid = lay_out_pass(remade, kept, dropped, marking);
    }
    drop_first_transition(out, laid, marking);
    return laid.rising;
}

// The positions of `positions` within a track of `size` cuts, ascending, each once.
std::vector<std::size_t> dropped_of(const std::vector<std::size_t>& positions, std::size_t size) {
    std::vector<std::size_t> dropped;
    for (std::size_t p : positions) {
        if (p < size) dropped.push_back(p);
    }
    std::sort(dropped.begin(), dropped.end());
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    return dropped;
}

}  // namespace

bool lay_out(lists::List<Item>& cuts) {
    Laid laid;
    {
        InPlace in_place(cuts);
        laid = lay_out_pass(in_place, cuts.size(), {}, nullptr);
    }
    drop_first_transition(cuts, laid, nullptr);
    return laid.rising;
}

lists::List<Item> laid_out(lists::List<Item> cuts) {
    lay_out(cuts);
    return cuts;
}

lists::List<Item> packed(lists::List<Item> cuts) {
    cuts.erase_if([](const Item& cut) { return model::is_gap(cut); });
    return laid_out(std::move(cuts));
}

bool needs_packing(const lists::List<Item>& cuts) {
    auto last_cut = std::find_if(cuts.rbegin(), cuts.rend(), [](const Item& c) { return !model::is_gap(c); });
    return std::any_of(last_cut, cuts.rend(), [](const Item& c) { return model::is_gap(c); });
}

lists::List<Item> with_gaps(lists::List<Item> cuts) {
    cuts.stable_sort([](const Item& a, const Item& b) { return std::strong_order(a.start, b.start) < 0; });
    lists::List<Item> out;
    out.reserve(cuts.size() * 2);
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        if (cut.start > end + detail::HOLE) {
            Item gap = edits::gaps::as_gap(cut);
            gap.start = end;
            gap.end = cut.start;
            out.push_back(std::move(gap));
        }
        end = cut.end;
        out.push_back_from(cuts, k);
    }
    model::renumber(out);
    return edits::gaps::tidy_gaps(std::move(out));
}

lists::List<Item> ripple_delete(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions) {
    const std::vector<std::size_t> dropped = dropped_of(positions, cuts.size());
    if (dropped.empty()) return cuts;
    lists::List<Item> rest;
    lay_out_without(rest, cuts, dropped, nullptr);
    return rest;
}

namespace {

// The marked range of a bin record as (in, out), when it holds numbers "in" and "out".
std::optional<std::pair<double, double>> marked_range(const json::Value* bin) {
    if (bin == nullptr || !bin->is_object()) return std::nullopt;
    const json::Value* range = bin->as_object().if_contains("range");
    if (range == nullptr || !range->is_object()) return std::nullopt;
    const auto in = json::num_of(range->as_object(), "in");
    const auto out = json::num_of(range->as_object(), "out");
    // A range that is empty or runs backwards marks nothing usable: the clip's own length serves instead.
    if (!in || !out || !(*out > *in)) return std::nullopt;
    return std::pair{*in, *out};
}

}  // namespace

lists::List<Item> insert_own_cut(lists::List<Item> cuts, model::Visual visual, std::optional<std::size_t> position,
                                 double default_length, InsertLength whole) {
    const std::size_t p = std::min(position.value_or(cuts.size()), cuts.size());
    const bool video = visual.kind == "video";
    const double longest = whole == InsertLength::Whole ? std::numeric_limits<double>::infinity() : LONGEST_INSERT;

    std::optional<json::Value> bin;
    if (const json::Value* kept = visual.extra.if_contains("bin")) bin = *kept;
    json::remove(visual.extra, "bin");

    double length = default_length;
    double offset = 0;
    const auto range = video ? marked_range(bin ? &*bin : nullptr) : std::nullopt;
    if (range) {
        length = std::min(json::round_us(range->second - range->first), longest);
        offset = range->first;
    } else if (video) {
        const auto d = json::num_of(visual.extra, "durationSeconds");
        if (d && std::isfinite(*d) && *d > 0) length = std::min(*d, longest);
    }

    Item cut;
    cut.start = p == 0 ? 0 : cuts[p - 1].end;
    cut.end = json::round_us(cut.start + length);
    auto& shot = cut.edit_shot();
    shot.phrase_index = 0;
    shot.video_offset = offset;
    shot.visual = std::move(visual);
    shot.motion = neutral_motion();
    if (video) cut.extra = json::Object{{"sound", json::Object{{"volumeDb", 0}}}};
    const double shift = cut.end - cut.start;
    if (shift > room_to_grow(cuts)) return cuts;

    for (std::size_t k = p; k < cuts.size(); ++k) {
        cuts.edit(k).start = json::round_us(cuts[k].start + shift);
        cuts.edit(k).end = json::round_us(cuts[k].end + shift);
    }
    cuts.insert(cuts.begin() + static_cast<std::ptrdiff_t>(p), std::move(cut));
    model::renumber(cuts);
    return cuts;
}

}  // namespace kavro_core::own_track

namespace kavro_core::own_track {

namespace {

bool in_order(const Item& a, const Item& b) { return b.start >= a.start && b.end >= a.end; }

bool sorted_between(const lists::List<Item>& cuts, std::size_t from, std::size_t to) {
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        if (!in_order(cuts[i - 1], cuts[i])) return false;
    }
    return true;
}

// Gap facts of a track read as runs of cuts, front to back.
struct GapWalk {
    std::size_t at = 0;
    bool seen_gap = false;
    TrackFacts::Gaps gaps{false, 0};
    bool first_found = false;

    void run(bool gap, std::size_t count) {
        if (count == 0) return;
        if (gap) {
            if (!first_found) gaps.first = at;
            first_found = true;
            seen_gap = true;
            gaps.count += count;
        } else if (seen_gap) {
            gaps.inside = true;
        }
        at += count;
    }
    TrackFacts::Gaps done() {
        if (!first_found) gaps.first = at;
        return gaps;
    }
};

// What one walk over a stretch of a track found.
struct Walked {
    bool in_order = true;  ///< each cut walked is in order with the one before it
    bool tidy = true;
};

// The facts of the cuts [from, to) of a track, read in one pass: every fact asked of a cut is worked out while the
// cut is at hand (a ripple hands over tens of thousands of moved cuts, and a pass for each fact read them three
// times). `order`: whether the order is read; `gaps`: the walk the cuts before `gaps_to` are given to (none: gaps
// are not read); `tidy`: whether tidiness is read, in which case the run of gaps just before `from` is looked at
// first, as `edits::gaps::tidy_between` does.
Walked walk(const lists::List<Item>& cuts, std::size_t from, std::size_t to, bool order, GapWalk* gaps,
            std::size_t gaps_to, bool tidy) {
    Walked out;
    edits::gaps::TidyWalk tidying;
    if (tidy) {
        std::size_t k = from;
        while (k > 0 && model::is_gap(cuts[k - 1])) --k;
        for (; k < from; ++k) tidying.step(cuts[k], true);
    }
    for (std::size_t j = from; j < to; ++j) {
        const Item& cut = cuts[j];
        if (order && out.in_order && j > 0) out.in_order = in_order(cuts[j - 1], cut);
        const bool walked = gaps != nullptr && j < gaps_to;
        if (!walked && !tidy) continue;
        const bool gap = model::is_gap(cut);
        if (walked) gaps->run(gap, 1);
        if (tidy) tidying.step(cut, gap);
    }
    out.tidy = tidying.tidy();
    return out;
}

}  // namespace

TrackFacts facts_of(const lists::List<Item>& cuts) {
    TrackFacts f;
    GapWalk gaps;
    const Walked walked = walk(cuts, 0, cuts.size(), true, &gaps, cuts.size(), true);
    f.sorted = walked.in_order;
    f.gaps = gaps.done();
    f.tidy = walked.tidy;
    return f;
}

TrackFacts facts_after(const lists::List<Item>& before, const TrackFacts& known, const lists::List<Item>& after) {
    const auto ends = before.common_ends(after);
    const std::size_t nb = before.size();
    const std::size_t na = after.size();
    const std::size_t back_from = na - ends.back;  // first shared cut at the back of `after`
    TrackFacts f;
    // `before` is cuts, then gaps only: each shared run is cuts then gaps too, and only the touched cuts are walked.
    const bool carry_gaps = known.gaps && !known.gaps->inside;
    GapWalk gaps;
    if (carry_gaps) {
        const std::size_t g = known.gaps->first;
        const std::size_t front_cuts = std::min(ends.front, g);
        gaps.run(false, front_cuts);
        gaps.run(true, ends.front - front_cuts);
    }
    // The shared runs keep their order; only the touched cuts and their two neighbours are compared. Tidiness is a
    // matter of each cut and the one before it: the shared runs keep theirs, and their cuts keep their numbers
    // relative to their places.
    const bool tidy = known.tidy == true;
    const Walked walked = walk(after, ends.front, std::min(back_from + 1, na), known.sorted,
                               carry_gaps ? &gaps : nullptr, back_from, tidy);
    f.sorted = known.sorted ? walked.in_order : sorted_between(after, 0, na);
    if (carry_gaps) {
        const std::size_t g = known.gaps->first;
        const std::size_t back_start = nb - ends.back;
        const std::size_t back_cuts = g > back_start ? std::min(g - back_start, ends.back) : 0;
        gaps.run(false, back_cuts);
        gaps.run(true, ends.back - back_cuts);
        f.gaps = gaps.done();
    }
    if (tidy) f.tidy = walked.tidy;
    return f;
}

namespace {

// Whether tidying leaves the cut at `at` as it is, seen after the cut before it: tidiness is a matter of each cut and
// the one before it.
bool tidy_after_previous(const lists::List<Item>& cuts, std::size_t at) {
    edits::gaps::TidyWalk walk;
    if (at > 0) walk.step(cuts[at - 1], model::is_gap(cuts[at - 1]));
    walk.step(cuts[at], model::is_gap(cuts[at]));
    return walk.tidy();
}

}  // namespace

Track ripple_delete(const lists::List<Item>& cuts, const TrackFacts& known, const std::vector<std::size_t>& positions,
                    std::uint64_t mark_epoch) {
    std::vector<std::size_t> dropped = dropped_of(positions, cuts.size());
    if (dropped.empty()) return {cuts, known, {}};
    Track out;
    const Marking marking{mark_epoch};
    const bool rising = lay_out_without(out.cuts, cuts, dropped, mark_epoch != 0 ? &marking : nullptr);
    // A track out of order before may have had its order mended by the layout only where the walk saw it.
    if (!known.sorted) {
        out.facts = facts_after(cuts, known, out.cuts);
        out.dropped = std::move(dropped);
        return out;
    }
    out.facts.sorted = rising;
    // The cuts kept keep their kinds: the gaps, all at the back, lose those dropped among them.
    if (known.gaps && !known.gaps->inside) {
        const std::size_t g = known.gaps->first;
        const auto before_g =
            static_cast<std::size_t>(std::lower_bound(dropped.begin(), dropped.end(), g) - dropped.begin());
        out.facts.gaps = TrackFacts::Gaps{false, g - before_g, known.gaps->count - (dropped.size() - before_g)};
    } else if (known.gaps) {
        // Gaps lie inside: when every one of them is dropped (closing every gap), none is left.
        const auto dropped_gaps = static_cast<std::size_t>(
            std::count_if(dropped.begin(), dropped.end(), [&](std::size_t p) { return model::is_gap(cuts[p]); }));
        if (dropped_gaps == known.gaps->count) out.facts.gaps = TrackFacts::Gaps{false, out.cuts.size(), 0};
    }
    // Tidiness is a matter of each cut and the one before it (the layout renumbers every cut and only takes a
    // transition from the first): only the cuts that came to follow another, where a run of cuts was dropped, are
    // looked at, with the cut now before each.
    if (known.tidy == true) {
        bool tidy = true;
        for (std::size_t k = 0; k < dropped.size() && tidy; ++k) {
            if (k > 0 && dropped[k] == dropped[k - 1] + 1) continue;
            const std::size_t at = dropped[k] - k;  // where the cut after this run now stands
            if (at >= out.cuts.size()) break;
            tidy = tidy_after_previous(out.cuts, at);
        }
        out.facts.tidy = tidy;
    }
    out.dropped = std::move(dropped);
    return out;
}

std::optional<Track> layer_to_cut(const lists::List<Item>& cuts, const TrackFacts& known,
                                  const overlays::Overlay& layer, std::size_t position) {
    auto lowered = layer_to_cut(cuts, layer, position);
    if (!lowered) return std::nullopt;
    const std::size_t k = std::min(position, cuts.size());
    Track out{std::move(*lowered), {}, {}};
    const lists::List<Item>& made = out.cuts;
    // The cuts after the new one all moved by its length, which keeps their order and kinds; only the new cut and
    // its neighbours are read. A new gap would change where the gaps lie, and a track out of order may have come
    // into order: its facts are then read from the moved cuts.
    if (!known.sorted || model::is_gap(made[k])) {
        out.facts = facts_after(cuts, known, made);
        return out;
    }
    const auto fits = [&](std::size_t a) { return a + 1 >= made.size() || in_order(made[a], made[a + 1]); };
    out.facts.sorted = (k == 0 || fits(k - 1)) && fits(k);
    if (known.gaps) {
        TrackFacts::Gaps gaps = *known.gaps;
        // A cut after a gap puts that gap inside the track.
        if (k > gaps.first) {
            gaps.inside = true;
        } else {
            ++gaps.first;
        }
        out.facts.gaps = gaps;
    }
    // Every cut is renumbered; the new cut follows another and is followed by one that now follows no gap.
    if (known.tidy == true) {
        out.facts.tidy = tidy_after_previous(made, k) && (k + 1 >= made.size() || tidy_after_previous(made, k + 1));
    }
    return out;
}

lists::List<Item> laid_out_with(lists::List<Item> cuts, CutChange change) {
    if (change.position >= cuts.size()) return cuts;
    cuts.set(change.position, std::move(change.cut));
    lay_out(cuts);
    if (change.finish) change.finish(cuts.edit(change.position));
    return cuts;
}

std::optional<Track> laid_out_with(const lists::List<Item>& cuts, const TrackFacts& known, CutChange& change,
                                   std::uint64_t mark_epoch) {
    const std::size_t p = change.position;
    if (p >= cuts.size()) return std::nullopt;
    const Item& old = cuts[p];
    // The marks give each cut its start before, read where the layout has the cut at hand; and the gaps stay where
    // they were only while every cut keeps its kind.
    if (!same_bits(old.start, change.cut.start) || model::is_gap(old) != model::is_gap(change.cut)) {
        return std::nullopt;
    }
    // The cuts before a laid-out, ordered track's changed cut are already where the layout would put them.
    const std::size_t from = known.sorted && known.laid == true ? p : 0;
    Track out;
    const Marking marking{mark_epoch, p};
    const Marking* marks = mark_epoch != 0 ? &marking : nullptr;
    Laid laid;
    {
        const Item cut = std::move(change.cut);
        Changed changed(out.cuts, cuts, p, cut);
        for (std::size_t j = 0; j < from; ++j) changed.keep(j);
        laid = lay_out_pass(changed, cuts.size(), {}, marks, from);
    }
    drop_first_transition(out.cuts, laid, marks);
    if (change.finish) change.finish(out.cuts.edit(p));
    // Starting at the changed cut, the pass saw the order of the cuts from it on; the ones before are known in order.
    out.facts.sorted = laid.rising;
    out.facts.gaps = known.gaps;
    // Tidiness is a matter of each cut and the one before it, and only the changed cut changed more than its times.
    if (known.tidy == true) {
        out.facts.tidy = walk(out.cuts, p, std::min(p + 2, out.cuts.size()), false, nullptr, 0, true).tidy;
    }
    out.facts.laid = true;
    return out;
}

lists::List<Item> laid_out_by(const LayOut& lay, const lists::List<Item>& cuts, CutChange change) {
    return lay ? lay(cuts, std::move(change)) : laid_out_with(cuts, std::move(change));
}

}  // namespace kavro_core::own_track

namespace kavro_core::own_track {

namespace {

// A cut of a packed, ordered track taken out and put back at another time, seen as `place_own_cut` leaves the track
// for the magnet to pack, without making that track: the cuts in their new order, each with the times the placing
// gives it (the cuts from where the placed one landed moved right by its length to make room) and whether a hole
// lies before it (a gap, whose tidying takes the transition from the cut after it). Reads only the cuts asked for.
class Placed {
  public:
    // `count`: the cuts of `cuts` (from the first) that are not gaps; `to`: where the placed cut stands among the
    // others; `room_from`: the first of the others that moves right (`count` - 1 when none does).
    struct Plan {
        std::size_t position = 0;
        std::size_t count = 0;
        std::size_t to = 0;
        std::size_t room_from = 0;
        double start = 0;
        double length = 0;
    };

    Placed(lists::List<Item>& out, const lists::List<Item>& cuts, const Plan& plan, std::vector<double> pushes)
        : cuts_(cuts), plan_(plan), pushes_(std::move(pushes)), made_(out, cuts, plan.count) {}

    [[nodiscard]] const Item& at(std::size_t k, std::size_t /*j*/) const { return cuts_[source(k)]; }
    void keep(std::size_t k) { made_.share(source(k)); }
    [[nodiscard]] Item& move(std::size_t k, std::size_t /*j*/) { return made_.copy(source(k)); }
    [[nodiscard]] double length(std::size_t k, const Item& /*cut*/) const {
        const Times t = times(k);
        return t.end - t.start;
    }
    // Whether a hole lies before the `k`th cut (read in order): it then loses its transition.
    [[nodiscard]] bool loses_transition(std::size_t k, const Item& cut) {
        const Times t = times(k);
        const bool hole = t.start > last_end_ + detail::HOLE;
        last_end_ = t.end;
        holes_ = holes_ || hole;
        return hole && cut.extra.contains("transitionIn");
    }
    /// Whether a hole lay before any cut read: the magnet then packs the track.
    [[nodiscard]] bool holes() const { return holes_; }

    // The `i`th of the cuts other than the placed one.
    static std::size_t other(const Plan& plan, std::size_t i) { return i < plan.position ? i : i + 1; }

    // How far the others from `room_from` on move to make room, as `place_own_cut` moves them: a run back to back by
    // one amount, up to the first that needs no room (those after it stay).
    static std::vector<double> pushes_of(const lists::List<Item>& cuts, const Plan& plan, std::size_t others) {
        std::vector<double> pushes;
        double reach = plan.start + plan.length;
        for (std::size_t i = plan.room_from; i < others; ++i) {
            const Item& c = cuts[other(plan, i)];
            if (!(c.start < reach - detail::TOUCH)) break;
            const double by = reach - c.start;
            pushes.push_back(by);
            reach = c.end + by;
        }
        return pushes;
    }
    // Where the `i`th of the others starts once room is made.
    static double start_after(const lists::List<Item>& cuts, const Plan& plan, const std::vector<double>& pushes,
                              std::size_t i) {
        const Item& c = cuts[other(plan, i)];
        if (i < plan.room_from || i - plan.room_from >= pushes.size()) return c.start;
        return json::round_us(c.start + pushes[i - plan.room_from]);
    }

  private:
    struct Times {
        double start;
        double end;
    };

    // The position in `cuts` of the `k`th cut in the new order (`k` is the keep and move position, as `dropped` is
    // empty).
    [[nodiscard]] std::size_t source(std::size_t k) const {
        if (k == plan_.to) return plan_.position;
        return other(plan_, k < plan_.to ? k : k - 1);
    }
    [[nodiscard]] Times times(std::size_t k) const {
        if (k == plan_.to) return {plan_.start, json::round_us(plan_.start + plan_.length)};
        const std::size_t i = k < plan_.to ? k : k - 1;
        const Item& cut = cuts_[other(plan_, i)];
        if (i < plan_.room_from || i - plan_.room_from >= pushes_.size()) return {cut.start, cut.end};
        const double by = pushes_[i - plan_.room_from];
        return {json::round_us(cut.start + by), json::round_us(cut.end + by)};
    }

    const lists::List<Item>& cuts_;
    Plan plan_;
    std::vector<double> pushes_;
    lists::List<Item>::Remake made_;
    double last_end_ = 0;
    bool holes_ = false;
};

// The first `i` of [0, n) for which `pred(i)` fails (`pred` holds for a prefix).
template <class Pred>
std::size_t first_failing(std::size_t n, Pred pred) {
    std::size_t lo = 0;
    std::size_t hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace

std::optional<lists::List<Item>> placed_packed(const lists::List<Item>& cuts, const TrackFacts& known,
                                               std::size_t position, double start) {
    using detail::TOUCH;
    if (!known.sorted || !known.gaps || known.gaps->inside || std::isnan(start)) return std::nullopt;
    Placed::Plan plan;
    plan.position = position;
    plan.count = std::min(known.gaps->first, cuts.size());
    if (position >= plan.count) return std::nullopt;
    plan.length = cuts[position].end - cuts[position].start;
    // Shorter cuts could be passed by the cuts moved to make room for them.
    if (!(plan.length > 2 * TOUCH)) return std::nullopt;
    const std::size_t others = plan.count - 1;
    const auto other = [&](std::size_t i) -> const Item& { return cuts[Placed::other(plan, i)]; };
    // Starts of +0 and -0 rise along the track but sort apart by their bits: such a track takes the plain way.
    const std::size_t zero = first_failing(others, [&](std::size_t i) { return other(i).start < 0; });
    if (zero + 1 < others && other(zero).start == 0 && other(zero + 1).start == 0) return std::nullopt;

    // The cut it lands on is the first that ends after it starts (the ends rise), when that one starts before it ends.
    double s = json::round_us(std::max(start, 0.0));
    const std::size_t q = first_failing(others, [&](std::size_t i) { return !(other(i).end > s + TOUCH); });
    plan.room_from = others;
    if (q < others && other(q).start < s + plan.length - TOUCH) {
        const Item& on = other(q);
        // As `place_own_cut` lands it: let go before `on` or over its first half, it goes before it.
        s = s < (on.start + on.end) / 2 ? std::min(s, on.start) : on.end;
        const double from = s - TOUCH;
        plan.room_from = first_failing(others, [&](std::size_t i) { return !(other(i).start >= from); });
    }
    plan.start = s;
    std::vector<double> pushes = Placed::pushes_of(cuts, plan, others);
    // After the others that start no later (by bits, as the placing sorts them), the moved ones starting later.
    plan.to = first_failing(
        others, [&](std::size_t i) { return std::strong_order(Placed::start_after(cuts, plan, pushes, i), s) <= 0; });

    lists::List<Item> out;
    Laid laid;
    bool holes = false;
    {
        Placed placed(out, cuts, plan, std::move(pushes));
        laid = lay_out_pass(placed, plan.count, {}, nullptr);
        holes = placed.holes();
    }
    if (!holes) return std::nullopt;
    drop_first_transition(out, laid, nullptr);
    return out;
}

}  // namespace kavro_core::own_track

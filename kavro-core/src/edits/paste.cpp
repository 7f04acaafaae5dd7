/*
 * Puts pasted pieces on a track of cuts, either inside an existing gap or between cuts. Both ways
 * build their cuts with placed and report where the first one landed and how many went in. Filling
 * a gap keeps the times of the cuts around it, while inserting lays the whole track out again and
 * then refits the transitions near the new cuts, since those depend on the final starts.
 */
#include "kavro_core/edits/paste.h"
#include "kavro_core/frame_grid.h"

#include "kavro_core/edits/gaps.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::paste {

using model::Item;

namespace {

constexpr double SAME = 0.000000001;

double snapped(double time, double fps) { return frame_grid::snap(std::max(time, 0.0), fps); }

}  // namespace

// A target, when given, passes its keyword, phrase index and "hookIntro" flag on to the new cut.
// The offset is fitted last because start and end must be set by then.
Item placed(const PastePiece& piece, const Item* target, double start, double end) {
    Item cut;
    cut.extra = piece.content.keys;
    json::set(cut.extra, "chosen", true);
    if (target != nullptr && json::flag_of(target->extra, "hookIntro")) json::set(cut.extra, "hookIntro", true);
    auto& shot = cut.edit_shot();
    shot.visual = piece.content.visual;
    shot.video_offset = piece.content.video_offset;
    shot.motion = piece.content.motion.is_null() ? json::Value(own_track::neutral_motion()) : piece.content.motion;
    if (target != nullptr) {
        shot.keyword = target->shot().keyword;
        shot.phrase_index = target->shot().phrase_index;
    }
    cut.start = start;
    cut.end = end;
    return cuts::fit_video_offset(std::move(cut));
}

// Uses the first gap that still has SHORTEST free at or after the time, which may be a gap further
// along the track. Pieces that find no room are left out, so the returned count can be lower than
// the number given.
std::optional<Inserted> paste_into_gap(const lists::List<Item>& cuts, const std::vector<PastePiece>& pieces,
                                       double time, double fps) {
    if (pieces.empty() || cuts.empty()) return std::nullopt;
    const double t = snapped(time, fps);
    const auto gap_at = std::find_if(cuts.begin(), cuts.end(), [&](const Item& c) {
        return model::is_gap(c) && c.end - std::max(t, c.start) >= SHORTEST;
    });
    if (gap_at == cuts.end()) return std::nullopt;
    const Item& gap = *gap_at;
    double p = std::max(t, gap.start);
    // A lead-in shorter than SHORTEST would be too small to keep as a gap, so the paste moves back
    // to the gap's start.
    if (p - gap.start < SHORTEST) p = gap.start;
    if (gap.end - p < SHORTEST) return std::nullopt;

    Inserted out;
    lists::List<Item> made;
    double f = p;
    for (const PastePiece& piece : pieces) {
        const double room = gap.end - f;
        if (room < SHORTEST) break;
        double length = std::min(piece.length, room);
        // Written as a negation so that a length that is not a number is replaced too, along with
        // zero and negative ones.
        if (!(length > 0)) length = std::min(SHORTEST, room);
        // A rest too short for another piece goes to this one, so no sliver of a gap stays behind
        // it.
        if (room - length < SHORTEST) length = room;
        const double end = gap.end - (f + length) <= SAME ? gap.end : json::round_us(f + length);
        if (end - f < piece.length - 0.000001) out.shortened = true;
        made.push_back(placed(piece, &gap, f, end));
        f = end;
    }
    out.count = made.size();
    // There is at least one cut here: the check before the loop leaves room for the first piece.
    out.last_length = made.back().end - made.back().start;

    lists::List<Item> list(cuts.begin(), gap_at);
    if (p - gap.start > SAME) {
        Item before = gap;
        before.end = p;
        list.push_back(std::move(before));
    }
    list.append(made);
    if (gap.end - f > SAME) {
        Item after = gap;
        after.start = f;
        list.push_back(std::move(after));
    }
    list.insert(list.end(), gap_at + 1, cuts.end());
    model::renumber(list);
    out.cuts = gaps::tidy_gaps(std::move(list));
    // Tidying can change how many gaps stand before the paste, so the first pasted cut is looked
    // up by its time and not by a position worked out earlier.
    for (std::size_t k = 0; k < out.cuts.size(); ++k) {
        if (!model::is_gap(out.cuts[k]) && out.cuts[k].start >= p - SAME) {
            out.first = k;
            break;
        }
    }
    return out;
}

namespace {

// The first cut that ends after `t`; the size of the track when none does. With the ends rising along the track
// (`sorted`), the cuts that end after `t` are the last ones, found by halving.
std::size_t first_ending_after(const lists::List<Item>& cuts, double t, bool sorted) {
    const auto ends_by = [t](const Item& c) { return !(t < c.end - SAME); };
    if (sorted) return static_cast<std::size_t>(std::partition_point(cuts.begin(), cuts.end(), ends_by) - cuts.begin());
    return static_cast<std::size_t>(std::find_if_not(cuts.begin(), cuts.end(), ends_by) - cuts.begin());
}

// A sorted, tidy track without gaps stays tidy and without gaps when cuts that are not gaps go in and it is laid out
// again: the layout leaves every index at its position.
bool keeps_no_gaps(const own_track::TrackFacts* known, const lists::List<Item>& made) {
    return known != nullptr && known->sorted && known->tidy == true && known->gaps && known->gaps->count == 0 &&
           std::none_of(made.begin(), made.end(), model::is_gap);
}

}  // namespace

std::optional<Inserted> insert_own_pieces(const lists::List<Item>& cuts, const std::vector<PastePiece>& pieces,
                                          double time, double fps, const own_track::TrackFacts* known) {
    if (pieces.empty()) return std::nullopt;
    const double t = snapped(time, fps);
    std::size_t at = first_ending_after(cuts, t, known != nullptr && known->sorted);
    lists::List<Item> track = cuts;
    if (at < track.size() && t - track[at].start > SAME) {
        lists::List<Item> split = cuts::split_at_frame(track, at, t, fps);
        // One cut more means the split worked, and the pieces go in after its left half. When it
        // was refused they go to the nearer edge: for a cut from 2 to 5 and a time of 4, 2 is more
        // than 1, so they go after it. A tie goes before.
        if (split.size() == track.size() + 1) {
            track = std::move(split);
            ++at;
        } else if (t - track[at].start > track[at].end - t) {
            ++at;
        }
    }
    lists::List<Item> made;
    for (const PastePiece& piece : pieces) {
        made.push_back(placed(piece, nullptr, 0, json::round_us(std::max(piece.length, SHORTEST))));
    }
    // This cut's transition belonged to the neighbour it had before the paste.
    if (at < track.size()) json::remove(track.edit(at).extra, "transitionIn");
    const std::size_t count = made.size();
    // Read before the insert below, which moves the cuts out of `made`.
    const bool facts_carry = keeps_no_gaps(known, made);
    track.insert(track.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
    std::vector<std::size_t> around;
    // Covers the cut before the paste up to the second one after it: with `at` 3 and two pieces, 2
    // to 6. Positions past the end are skipped by fit_transitions_at.
    for (std::size_t k = at == 0 ? 0 : at - 1; k <= at + count + 1; ++k) around.push_back(k);
    const bool rising = own_track::lay_out(track);
    Inserted out;
    out.cuts = fit_transitions_at(std::move(track), around, fps);
    out.first = at;
    out.count = count;
    if (facts_carry) {
        out.facts =
            own_track::TrackFacts{rising, own_track::TrackFacts::Gaps{false, out.cuts.size(), 0}, true, std::nullopt};
    }
    return out;
}

// Shortens the transition into each listed cut to what the shorter of that cut and the one before
// it can hold, or removes it. A transition that fits is left as it is, never lengthened.
lists::List<Item> fit_transitions_at(lists::List<Item> cuts, const std::vector<std::size_t>& indexes, double fps) {
    if (cuts.empty()) return cuts;
    const auto frame = [fps](double t) { return frame_grid::frames(t, fps); };
    const auto last_frame = static_cast<double>(frame_grid::frame_count(cuts.back().end, fps));
    for (std::size_t h : indexes) {
        if (h == 0 || h >= cuts.size()) continue;
        const auto t = model::transition_in(cuts[h]);
        if (!t) continue;
        const double next = h + 1 < cuts.size() ? frame(cuts[h + 1].start) : last_frame;
        const double own = std::max(next - frame(cuts[h].start), 0.0);
        const double prev = std::max(frame(cuts[h].start) - (h == 1 ? 0.0 : frame(cuts[h - 1].start)), 0.0);
        const double frames = std::min(own, prev);
        // Rounds down to tenths of a second: 25 frames at 30 fps are 0.833, which gives 0.8. The
        // small addend matters where division lands just under a whole number: 9 frames are 0.3,
        // and 0.3 / 0.1 comes out slightly below 3.
        const double allowed = std::floor(std::floor(frames / fps / 0.1 + 0.000001) * 0.1 * 10 + 0.5) / 10;
        if (t->duration <= allowed + SAME) continue;
        // Below 0.2 the transition goes: 6 frames at 30 fps keep 0.2, but 5 frames round down to
        // 0.1.
        if (allowed >= 0.199999999) {
            json::set(cuts.edit(h).extra, "transitionIn",
                      json::Object{{"type", std::string(t->type)}, {"duration", json::num(allowed)}});
        } else {
            json::remove(cuts.edit(h).extra, "transitionIn");
        }
    }
    return cuts;
}

}  // namespace kavro_core::edits::paste

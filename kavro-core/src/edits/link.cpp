#include "kavro_core/edits/link.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/separated_sound.h"

#include "edits/link_touched.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_core::edits::link {

namespace {

using detail::segment_of;
using detail::Touched;

constexpr double NEAR = 0.000001;
constexpr double LAYER_NEAR = 0.000000001;
// A layer cut short by a change (at the track's end, or where the footage under its start went) stays while this
// much of it is left: it still lies on the pictures it was put on.
constexpr double LAYER_MIN_LENGTH = 0.1;
constexpr double EFFECT_MIN_LENGTH = 0.1;

// The name of the recording a sound is one of: where the recording puts it, on the sound's track, else on the clip.
// None for a sound of no recording.
std::optional<std::string_view> recording_of(const music::MusicClip& c) {
    auto name = json::str_of(c.track.extra, "recording");
    if (!name || name->empty()) name = json::str_of(c.extra, "recording");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

// The name of the recording a layer is part of (its camera); none for a layer of anything else.
std::optional<std::string_view> recording_of(const overlays::Overlay& o) {
    auto name = json::str_of(o.visual.extra, "recording");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

// The name of the recording a cut shows; none for a cut of anything else.
std::optional<std::string_view> recording_of(const model::Item& cut) {
    const model::Visual* v = cut.shot().visual.get();
    if (v == nullptr || model::is_gap(cut)) return std::nullopt;
    auto name = json::str_of(v->extra, "recording");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

// Places clips against one change of the main track. Built once per following, so that finding the cut under a
// clip's start and the segments that cut became costs a search, not a pass over the track.
class Placer {
  public:
    Placer(const lists::List<model::Item>& before, Tags tags, const Touched& touched, double track_end,
           std::optional<bool> sorted)
        : before_(before), tags_(tags), touched_(touched), track_end_(track_end) {
        if (sorted) {
            sorted_ = *sorted;
        } else {
            sorted_ = true;
            for (std::size_t i = 1; i < before.size() && sorted_; ++i) {
                sorted_ = before[i].start >= before[i - 1].start && before[i].end >= before[i - 1].end;
            }
        }
        // A ripple's touched cuts are found by their places.
        if (touched.rippled()) return;
        by_index_.reserve(touched.size());
        for (std::size_t k = 0; k < touched.size(); ++k) by_index_.emplace_back(touched.index(k), k);
        // The cuts a change moved without reordering them (a ripple) come in order already.
        const auto by_old_place = [](const auto& x, const auto& y) { return x.first < y.first; };
        if (!std::is_sorted(by_index_.begin(), by_index_.end(), by_old_place)) {
            std::stable_sort(by_index_.begin(), by_index_.end(), by_old_place);
        }
    }

    // Placed by the cut under the clip's start.
    Placement place(double a, double b, double min_length) const {
        return place_by(anchor_of(a), a, b, min_length, Outside::PullIn);
    }

    // A sound or camera layer of the recording `name` follows that recording's cut wherever it starts: a voice or a
    // camera picture that begins a little before the recording's first frame lies over the cut before it, and would
    // stay behind by the point under its start. With its start over the recording's cut, or with no cut of that
    // recording, it is placed as any clip.
    Placement place_own(std::string_view name, double a, double b, double min_length) const {
        const auto under = anchor_of(a);
        if (under && recording_of(before_[*under]) == name) return place(a, b, min_length);
        const auto own = own_cut(name, a);
        if (!own) return place(a, b, min_length);
        return place_by(own, a, b, min_length, Outside::KeepDistance);
    }

    // Where the point `t` of the track before now lies, with the rate of time around it: by the cut under it, or
    // as far as the gap under it moved; none when the change took the footage under it away.
    [[nodiscard]] std::optional<std::pair<double, double>> point(double t) const {
        if (const auto anchor = anchor_of(t)) return point_of(*anchor, t);
        if (const auto move = gap_move(t)) return std::pair(std::max(t + move->shift, 0.0), 1.0);
        return std::pair(t, 1.0);
    }

    // The gap of the track before under `t`, when the change took it away: its start and where it closed.
    [[nodiscard]] std::optional<std::pair<double, double>> closed_gap(double t) const {
        if (anchor_of(t)) return std::nullopt;
        const auto move = gap_move(t);
        if (!move || !move->closed_at) return std::nullopt;
        return std::pair(move->gap_start, *move->closed_at);
    }

    // The stretch of clip starts where a clip can be placed by a touched cut, when the track before is in order
    // and its shared cuts are marked: a clip starting elsewhere lies on a cut the change left in place, or on none.
    // `std::nullopt` when any start may be; an empty stretch (from > to) when none can.
    [[nodiscard]] std::optional<std::pair<double, double>> touched_starts() const {
        if (!sorted_ || (!touched_.shared_marked && before_.size() > 0)) return std::nullopt;
        const std::size_t from = touched_.ends.front;
        const std::size_t to = before_.size() - touched_.ends.back;  // one past the last touched cut
        if (from >= to) return std::pair(1.0, 0.0);
        return std::pair(before_[from].start - 2 * NEAR, before_[to - 1].end + 2 * NEAR);
    }
    [[nodiscard]] double track_end() const { return track_end_; }

    // Where the first touched cut of the track before lies that the change moved, re-timed or took footage out of
    // (a time before it stays where it was), or where any time may move when that can't be told by the touched cuts;
    // none when every touched cut lies where it lay, whole (a split).
    [[nodiscard]] std::optional<double> first_moved() const {
        if (!touched_starts()) return -std::numeric_limits<double>::infinity();
        // A gap counts as a cut here: what lies on it moves with it.
        for (std::size_t b = touched_.ends.front; b + touched_.ends.back < before_.size(); ++b) {
            const model::Item& cut = before_[b];
            double covered = 0;
            bool in_place = true;
            each_segment(b, [&](const Segment& s) {
                covered += s.old_end - s.old_start;
                in_place = in_place && std::abs(s.new_start - s.old_start) <= NEAR && s.scale == 1;
            });
            if (!in_place || covered < cut.end - cut.start - NEAR) return cut.start - 2 * NEAR;
        }
        return std::nullopt;
    }

  private:
    // Where a clip whose start lies outside every piece its cut became goes: pulled into what is left of the cut
    // (its start lay in a stretch the change took away), or kept as far from the nearest piece's start as it was
    // (its start lay outside the cut it follows).
    enum class Outside { PullIn, KeepDistance };

    // The segments the cut `anchor` of the track before became, in the order the change made them: its own where the
    // change left it in place (at the front of the track, before the touched cuts; at the back, after them), and
    // those of the touched cuts.
    template <class F>
    void each_segment(std::uint64_t anchor, F&& f) const {
        std::optional<Segment> kept;
        if (touched_.kept(anchor)) kept = touched_.kept_segment(anchor);
        const bool kept_first = anchor < touched_.ends.front;
        if (kept && kept_first) f(*kept);
        if (touched_.rippled()) {
            if (const auto k = touched_.rippled_from(anchor)) {
                if (const auto s = touched_.segment(*k)) f(*s);
            }
        } else {
            auto [first, last] = std::equal_range(by_index_.begin(), by_index_.end(), std::pair(anchor, 0),
                                                  [](const auto& x, const auto& y) { return x.first < y.first; });
            for (auto it = first; it != last; ++it) f(*touched_.segment(it->second));
        }
        if (kept && !kept_first) f(*kept);
    }

    // Where the point `t` of cut `anchor` of the track before now lies, and the rate by which time around it
    // changed; none when the change took that stretch of the cut away.
    [[nodiscard]] std::optional<std::pair<double, double>> point_of(std::uint64_t anchor, double t) const {
        const auto inside = [t](const Segment& s) { return s.old_start <= t + NEAR && t < s.old_end - NEAR; };
        const auto moved = [t](const Segment& s) {
            return std::pair(s.new_start + (t - s.old_start) * s.scale, s.scale);
        };
        // The times asked in order mostly lie on the cut asked last: when it became one piece, that piece places them.
        if (only_piece_ && only_piece_->first == anchor && inside(only_piece_->second)) {
            return moved(only_piece_->second);
        }
        std::optional<std::pair<double, double>> out;
        std::optional<Segment> only;
        std::size_t pieces = 0;
        each_segment(anchor, [&](const Segment& s) {
            if (++pieces == 1) only = s;
            if (!out && inside(s)) out.emplace(moved(s));
        });
        only_piece_.reset();
        if (pieces == 1) only_piece_.emplace(anchor, *only);
        return out;
    }

    Placement place_by(std::optional<std::uint64_t> anchor, double a, double b, double min_length,
                       Outside outside) const {
        const double len = b - a;
        double start = a;
        if (anchor) {
            std::optional<Segment> inside;
            std::optional<Segment> nearest;
            each_segment(*anchor, [&](const Segment& s) {
                if (inside) return;
                if (s.old_start <= a + NEAR && a < s.old_end - NEAR) inside = s;
                if (!nearest || std::abs(s.old_start - a) < std::abs(nearest->old_start - a)) nearest = s;
            });
            if (inside) {
                start = inside->new_start + (a - inside->old_start) * inside->scale;
            } else if (outside == Outside::PullIn || !nearest) {
                // The footage under the clip's start is gone: what it still lies on keeps it, from there on.
                return from_kept_footage(*anchor, a, b, min_length);
            } else {
                // Never before the timeline's start.
                start = std::max(nearest->new_start + (a - nearest->old_start), 0.0);
            }
            start = json::round_us(start);
        } else {
            // A clip on black (a gap, or past the pictures) lay on no footage the change could take: it moves with its
            // gap, or starts where the gap closed (never before the timeline's start), and keeps its length; the room
            // the track keeps past its pictures is made for it afterwards.
            if (const auto move = gap_move(a)) {
                start = json::round_us(std::max(move->closed_at.value_or(a + move->shift), 0.0));
            }
            return placed(a, b, start, json::round_us(start + len), min_length, Reach::Whole);
        }
        return placed(a, b, start, start + len, min_length);
    }

    // Whether a placed clip is cut where the changed track ends.
    enum class Reach { CutAtEnd, Whole };

    // The verdict for a clip over [a, b] that now starts at `start` and would end at `end`: cut at the changed
    // track's end (unless it reaches `Whole`), removed when shorter than `min_length`.
    [[nodiscard]] Placement placed(double a, double b, double start, double end, double min_length,
                                   Reach reach = Reach::CutAtEnd) const {
        if (reach == Reach::CutAtEnd) end = json::round_us(std::min(track_end_, end));
        if (end - start < min_length - NEAR) return {Verdict::Removed, 0, 0};
        if (std::abs(start - a) <= NEAR && std::abs(end - b) <= NEAR) return {Verdict::Unchanged, 0, 0};
        return {Verdict::Moved, start, end};
    }

    // A clip whose start lay on footage the change took out of cut `anchor`: the first footage the change kept
    // after its start, within [a, b] (later in the same cut, or in the cuts after it), holds it from there on, as
    // far as it reached; a clip that lay only on footage taken out goes.
    [[nodiscard]] Placement from_kept_footage(std::uint64_t anchor, double a, double b, double min_length) const {
        std::optional<Segment> first;
        const auto consider = [&](const Segment& s) {
            if (s.old_start >= a - NEAR && s.old_start < b - NEAR && (!first || s.old_start < first->old_start)) {
                first = s;
            }
        };
        for (std::uint64_t k = anchor; k < before_.size() && (k == anchor || before_[k].start < b - NEAR); ++k) {
            if (k != anchor && model::is_gap(before_[k])) continue;
            each_segment(k, consider);
            if (first) break;
        }
        if (!first) return {Verdict::Removed, 0, 0};
        const double start = json::round_us(first->new_start);
        return placed(a, b, start, start + (b - first->old_start), min_length);
    }

    // How what lies on a gap of the track before moved.
    struct GapMove {
        double shift = 0;                 ///< how far a time on the gap moved
        double gap_start = 0;             ///< the gap's start before the change
        std::optional<double> closed_at;  ///< where the gap closed, when the change took it away
    };

    // How what lies at time `a` on a gap of the track before moved: as far as the gap did, where the change kept it
    // (moved, shortened or grown; a time past what is left of it keeps its distance from the gap's start). A gap that
    // gave no piece of its own merged into a gap beside a cut it lay beside (it keeps its place before the cut after
    // it, else after the cut before it), or into a gap that moved elsewhere (it lies after that gap's own stretch), or
    // was the black at the end of the track that the change let go (it keeps its distance from the last picture
    // before it); otherwise the change took it away, and it closed where the cut before it still ends or, when that
    // cut's last frame went too, where the cut after it now starts: times on it keep their distance from the gap's
    // start, which is that point now. None when `a` lies on no gap, or neither neighbour says.
    [[nodiscard]] std::optional<GapMove> gap_move(double a) const {
        const auto gap = gap_under(a);
        if (!gap) return std::nullopt;
        const double g0 = before_[*gap].start;
        if (const auto own = own_gap_shift(*gap, a)) return GapMove{*own, g0, std::nullopt};
        // The nearest cuts around it that are not gaps, and where their edges beside it now lie.
        std::optional<std::size_t> prev;
        std::optional<std::size_t> next;
        for (std::size_t k = *gap; k-- > 0 && !prev;) {
            if (!model::is_gap(before_[k])) prev = k;
        }
        for (std::size_t k = *gap + 1; k < before_.size() && !next; ++k) {
            if (!model::is_gap(before_[k])) next = k;
        }
        std::optional<double> prev_end;
        if (prev) {
            // The piece that still ends on the cut's last frame.
            const double t = before_[*prev].end;
            each_segment(*prev, [&](const Segment& s) {
                if (!prev_end && s.old_start < t - NEAR && t <= s.old_end + NEAR) prev_end = s.new_end;
            });
        }
        std::optional<double> next_start;
        if (next) {
            if (const auto p = point_of(*next, before_[*next].start)) next_start = p->first;
        }
        if (next_start && gap_at(*next_start, GapEdge::Ends)) {
            return GapMove{*next_start - before_[*next].start, g0, std::nullopt};
        }
        if (prev_end && gap_at(*prev_end, GapEdge::Starts)) {
            return GapMove{*prev_end - before_[*prev].end, g0, std::nullopt};
        }
        if (const auto merged = merged_start(*gap)) return GapMove{*merged - g0, g0, std::nullopt};
        const lists::List<model::Item>* after = touched_.after();
        if (prev_end && !next_start && after != nullptr && (after->empty() || *prev_end >= after->back().end - NEAR)) {
            return GapMove{*prev_end - before_[*prev].end, g0, std::nullopt};
        }
        if (prev_end) return GapMove{*prev_end - g0, g0, *prev_end};
        if (next_start) return GapMove{*next_start - g0, g0, *next_start};
        return std::nullopt;
    }

    // Where the gap `gap` of the track before now starts when the change merged it into another gap that moved away
    // from both its neighbours (a cut moved over it): that gap's stretch is its own first, then what merged into it.
    // None when no gap of the changed track holds more black than its own.
    [[nodiscard]] std::optional<double> merged_start(std::size_t gap) const {
        // A ripple lays the cuts out by their places and merges no gaps; a given track has none to look at.
        const lists::List<model::Item>* after = touched_.after();
        if (after == nullptr || touched_.rippled()) return std::nullopt;
        // Every clip and word on the gap asks: the changed track is read once per gap.
        if (const auto known = merged_.find(gap); known != merged_.end()) return known->second;
        return merged_.emplace(gap, merged_start_read(gap)).first->second;
    }
    [[nodiscard]] std::optional<double> merged_start_read(std::size_t gap) const {
        const lists::List<model::Item>* after = touched_.after();
        const double length = before_[gap].end - before_[gap].start;
        for (std::size_t j = touched_.ends.front; j + touched_.ends.back < after->size(); ++j) {
            const model::Item& m = (*after)[j];
            if (!model::is_gap(m)) continue;
            const auto seg = segment_of(m, tags_, before_);
            if (!seg || seg->index >= before_.size() || seg->index == gap || !model::is_gap(before_[seg->index])) {
                continue;
            }
            const double own = before_[seg->index].end - before_[seg->index].start;
            if (m.end - m.start - own >= length - NEAR) return m.start + own;
        }
        return std::nullopt;
    }

    // The gap of the track before under time `a`.
    [[nodiscard]] std::optional<std::size_t> gap_under(double a) const {
        const auto holds_gap = [&](std::size_t i) {
            return model::is_gap(before_[i]) && before_[i].start <= a + NEAR && a < before_[i].end - NEAR;
        };
        if (sorted_) {
            // Starts and ends both rise: only the last cut starting by `a` can hold it.
            const auto it = std::partition_point(before_.begin(), before_.end(),
                                                 [&](const model::Item& c) { return c.start <= a + NEAR; });
            const auto i = static_cast<std::size_t>(it - before_.begin());
            if (i > 0 && holds_gap(i - 1)) return i - 1;
            return std::nullopt;
        }
        for (std::size_t i = 0; i < before_.size(); ++i) {
            if (holds_gap(i)) return i;
        }
        return std::nullopt;
    }

    // How far the gap `gap` of the track before moved, by the pieces the change made of it: the piece `a` lies in,
    // else the last that starts before `a`, else the first. None when the change kept no piece of it.
    [[nodiscard]] std::optional<double> own_gap_shift(std::size_t gap, double a) const {
        std::optional<Segment> inside;
        std::optional<Segment> before_a;
        std::optional<Segment> first;
        each_segment(gap, [&](const Segment& s) {
            if (!first) first = s;
            if (!inside && s.old_start <= a + NEAR && a < s.old_end - NEAR) inside = s;
            if (s.old_start <= a + NEAR && (!before_a || s.old_start > before_a->old_start)) before_a = s;
        });
        const std::optional<Segment>& by = inside ? inside : (before_a ? before_a : first);
        if (!by) return std::nullopt;
        return by->new_start - by->old_start;
    }

    enum class GapEdge { Starts, Ends };
    // Whether the changed track holds a gap that starts (or ends) at `t`; true when the changed track is not known.
    [[nodiscard]] bool gap_at(double t, GapEdge side) const {
        const lists::List<model::Item>* after = touched_.after();
        if (after == nullptr) return true;
        const auto it = std::partition_point(after->begin(), after->end(),
                                             [&](const model::Item& c) { return c.start < t - NEAR; });
        if (side == GapEdge::Starts) {
            return it != after->end() && model::is_gap(*it) && std::abs(it->start - t) <= NEAR;
        }
        if (it == after->begin()) return false;
        const model::Item& last = *(it - 1);
        return model::is_gap(last) && std::abs(last.end - t) <= NEAR;
    }

    // The cut of the track before that shows recording `name` with its start nearest to `a` (the first of two as
    // near); none when no cut shows it. The cuts are read once, at the first clip that asks.
    std::optional<std::uint64_t> own_cut(std::string_view name, double a) const {
        if (!recordings_) {
            recordings_.emplace();
            for (std::size_t i = 0; i < before_.size(); ++i) {
                if (const auto n = recording_of(before_[i])) (*recordings_)[*n].push_back(i);
            }
        }
        const auto found = recordings_->find(name);
        if (found == recordings_->end()) return std::nullopt;
        std::optional<std::uint64_t> best;
        for (const std::uint64_t i : found->second) {
            if (!std::isfinite(before_[i].start)) continue;
            if (!best || std::abs(before_[i].start - a) < std::abs(before_[*best].start - a)) best = i;
        }
        return best;
    }

    bool holds(const model::Item& cut, double a) const {
        return !model::is_gap(cut) && cut.start <= a + NEAR && a < cut.end - NEAR;
    }

    // The first cut of the old track, not a gap, under time a.
    std::optional<std::uint64_t> anchor_of(double a) const {
        if (!sorted_) {
            for (std::size_t i = 0; i < before_.size(); ++i) {
                if (holds(before_[i], a)) return i;
            }
            return std::nullopt;
        }
        // Times are mostly asked in order (the words of a caption track, tens of thousands of them): the cut found
        // last holds the next one most often, and is the first that does when the cut before it does not.
        if (hint_ < before_.size() && holds(before_[hint_], a) && (hint_ == 0 || !holds(before_[hint_ - 1], a))) {
            return hint_;
        }
        // Starts and ends both rise: the cuts that start by a form a prefix, and those of them that end after
        // a form its tail.
        auto prefix_end = std::partition_point(before_.begin(), before_.end(),
                                               [&](const model::Item& c) { return c.start <= a + NEAR; });
        auto it = std::partition_point(before_.begin(), prefix_end,
                                       [&](const model::Item& c) { return !(a < c.end - NEAR); });
        for (; it != prefix_end; ++it) {
            if (holds(*it, a)) {
                hint_ = static_cast<std::size_t>(it - before_.begin());
                return hint_;
            }
        }
        return std::nullopt;
    }

    const lists::List<model::Item>& before_;
    Tags tags_;
    const Touched& touched_;
    double track_end_;
    bool sorted_ = false;
    std::vector<std::pair<std::uint64_t, std::size_t>> by_index_;  // (segment index, position), by index
    // The cuts of each recording shown on the track before, in track order; read when a clip first asks.
    mutable std::optional<std::unordered_map<std::string_view, std::vector<std::uint64_t>>> recordings_;
    // Where each gap of the track before that merged into a moved gap now starts (`merged_start`), once asked.
    mutable std::unordered_map<std::size_t, std::optional<double>> merged_;
    // The cut `anchor_of` found last, on a track in order.
    mutable std::size_t hint_ = std::numeric_limits<std::size_t>::max();
    // The cut `point_of` read last, with the one piece the change made of it, when it made one.
    mutable std::optional<std::pair<std::uint64_t, Segment>> only_piece_;
};

// A clip's placement can differ from where it lies only when its start lies on a touched cut, when it reaches past
// the changed track's end, when it is shorter than the fixed shortest length of its list (`fixed_min`; 0 for a list
// whose shortest length never exceeds a clip's own), or when its times are not finite. The positions of those
// clips in list order, found through the list's index; none when every clip must be looked at. Lengths within this
// of the shortest allowed are looked at too (times are rounded to the microsecond).
constexpr double LENGTH_SLACK = 0.000004;

std::optional<std::vector<std::size_t>> candidates(const ClipIndex* index, const Placer& placer, double fixed_min) {
    if (index == nullptr) return std::nullopt;
    const auto starts = placer.touched_starts();
    if (!starts || index->latest_end > placer.track_end() || index->shortest < fixed_min + LENGTH_SLACK) {
        return std::nullopt;
    }
    std::vector<std::size_t> out = index->odd;
    // A recording's own sound follows its cut wherever it starts.
    out.insert(out.end(), index->named.begin(), index->named.end());
    auto it =
        std::lower_bound(index->by_start.begin(), index->by_start.end(), std::pair(starts->first, std::size_t{0}));
    for (; it != index->by_start.end() && it->first <= starts->second; ++it) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Follows one list: `considered` picks the linked clips, `place` gives a clip's placement (with its shortest allowed
// length; `fixed_min` as `candidates` takes it) and `lane` the lane of a moved clip among the clips placed so far
// (none: it stays where it was).
template <class Clip, class Considered, class Place, class Lane>
lists::List<Clip> follow_list(const lists::List<Clip>& list, const Placer& placer, const ClipIndex* index,
                              double fixed_min, Considered considered, Place place, Lane lane, bool& changed) {
    std::unordered_map<std::string_view, Placement> verdicts;
    auto look_at = [&](const Clip& clip) {
        if (!considered(clip)) return;
        Placement p = place(clip);
        if (p.verdict != Verdict::Unchanged) verdicts.insert_or_assign(clip.id, p);
    };
    if (const auto some = candidates(index, placer, fixed_min)) {
        for (std::size_t i : *some) look_at(list[i]);
    } else {
        for (const Clip& clip : list) look_at(clip);
    }
    changed = !verdicts.empty();
    if (verdicts.empty()) return list;

    lists::List<Clip> out;
    out.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!verdicts.contains(list[i].id)) out.push_back_from(list, i);
    }
    for (const Clip& clip : list) {
        auto found = verdicts.find(clip.id);
        if (found == verdicts.end() || found->second.verdict == Verdict::Removed) continue;
        const Placement& p = found->second;
        std::optional<std::uint64_t> to = lane(out, clip, p.start, p.end);
        Clip moved = clip;
        if (to) {
            moved.start = p.start;
            moved.end = p.end;
            moved.lane = *to;
        }
        out.push_back(std::move(moved));
    }

    // Back into the order of the list before the change; a repeated id takes its later position.
    std::unordered_map<std::string_view, std::size_t> position;
    for (std::size_t i = 0; i < list.size(); ++i) position.insert_or_assign(list[i].id, i);
    out.stable_sort([&](const Clip& x, const Clip& y) { return position.at(x.id) < position.at(y.id); });
    return out;
}

bool layer_lane_free(const lists::List<overlays::Overlay>& placed, std::uint64_t lane, double start, double end) {
    return std::none_of(placed.begin(), placed.end(), [&](const overlays::Overlay& o) {
        return o.lane == lane && o.end > start + LAYER_NEAR && o.start < end - LAYER_NEAR;
    });
}

bool switch_of(const effects::EffectClip& clip, const linkage::LinkKinds& kinds) {
    if (!clip.kind) return kinds.effects;
    return *clip.kind == effects::LayerKind::Filter ? kinds.filters : kinds.adjustments;
}

}  // namespace

Tags fresh_tags() {
    // Epochs are never reused, so a mark left on a cut by an earlier change (a copy kept on a clipboard, in an undo
    // step) never counts as a piece of this one.
    static std::atomic<std::uint64_t> last_epoch{0};
    return Tags{last_epoch.fetch_add(1, std::memory_order_relaxed) + 1};
}

Tags tag_items(const lists::List<model::Item>& cuts) {
    const Tags tags = fresh_tags();
    tag_items(cuts, tags);
    return tags;
}

void tag_items(const lists::List<model::Item>& cuts, Tags tags) {
    for (std::size_t i = 0; i < cuts.size(); ++i) cuts[i].mark.set({tags.epoch, i, cuts[i].start});
}

void move_tag(model::Item& piece, double w) {
    model::EditMark::Value v = piece.mark.get();
    if (v.epoch == 0) return;
    v.start += w;
    piece.mark.set(v);
}

std::vector<Segment> segments_of(const lists::List<model::Item>& cuts, Tags tags,
                                 const lists::List<model::Item>& before) {
    std::vector<Segment> out;
    out.reserve(cuts.size());
    for (const model::Item& cut : cuts) {
        if (auto seg = segment_of(cut, tags, before)) out.push_back(*seg);
    }
    return out;
}

Placement place_of(const lists::List<model::Item>& before, const std::vector<Segment>& segments, double track_end,
                   double a, double b, double min_length) {
    return Placer(before, {}, Touched(segments), track_end, std::nullopt).place(a, b, min_length);
}

namespace {

template <class Clip>
ClipIndex index_of(const lists::List<Clip>& clips) {
    ClipIndex x;
    x.by_start.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        if (c.end > x.latest_end) x.latest_end = c.end;
        if (!std::isfinite(c.start) || !std::isfinite(c.end)) {
            x.odd.push_back(i);
            continue;
        }
        x.by_start.emplace_back(c.start, i);
        x.shortest = std::min(x.shortest, c.end - c.start);
    }
    std::sort(x.by_start.begin(), x.by_start.end());
    return x;
}

template <class Clip>
ClipIndex index_with_named(const lists::List<Clip>& clips) {
    ClipIndex x = index_of(clips);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (recording_of(clips[i])) x.named.push_back(i);
    }
    return x;
}

}  // namespace

ClipIndex ClipIndex::of(const lists::List<overlays::Overlay>& clips) { return index_with_named(clips); }
ClipIndex ClipIndex::of(const lists::List<music::MusicClip>& clips) { return index_with_named(clips); }
ClipIndex ClipIndex::of(const lists::List<effects::EffectClip>& clips) { return index_of(clips); }

namespace {

// The end of the last picture of a track (0 when it holds none).
double pictures_end(const lists::List<model::Item>& cuts) {
    for (std::size_t k = cuts.size(); k-- > 0;) {
        if (!model::is_gap(cuts[k])) return cuts[k].end;
    }
    return 0;
}

// Where a clip on footage is cut at the end of the changed track: its end, or later by the black the track before
// kept past its pictures, which a change that lets the black at the end go (the room is made again afterwards)
// leaves to what reached over it.
double cut_end(const lists::List<model::Item>& before, const lists::List<model::Item>& after) {
    if (after.empty()) return 0;
    const double black = before.empty() ? 0 : std::max(before.back().end - pictures_end(before), 0.0);
    return std::max(after.back().end, pictures_end(after) + black);
}

// The linked clips of every list placed by `placer`, made for a change that touched some cut.
Followed follow_placed(const Placer& placer, const lists::List<overlays::Overlay>& layers,
                       const lists::List<music::MusicClip>& music, const lists::List<effects::EffectClip>& effects,
                       const LockedLanes& locked, const linkage::LinkKinds& kinds, const Known* known) {
    Followed out;
    bool changed = false;

    out.overlays = follow_list(
        layers, placer, known != nullptr ? known->layers : nullptr, 0,
        [&](const overlays::Overlay& o) {
            return linkage::linked_overlay(o, kinds) && !locked.layers.contains(o.lane) &&
                   !locked.added.layers.contains(o.id);
        },
        [&](const overlays::Overlay& o) {
            const double least = std::min(o.end - o.start, LAYER_MIN_LENGTH);
            if (const auto name = recording_of(o)) return placer.place_own(*name, o.start, o.end, least);
            return placer.place(o.start, o.end, least);
        },
        [](const lists::List<overlays::Overlay>& placed, const overlays::Overlay& o, double start,
           double end) -> std::optional<std::uint64_t> {
            if (layer_lane_free(placed, o.lane, start, end)) return o.lane;
            for (std::uint64_t lane = 0; lane < overlays::MAX_LANES; ++lane) {
                if (layer_lane_free(placed, lane, start, end)) return lane;
            }
            return std::nullopt;
        },
        changed);
    if (changed) out.overlays = overlays::compact_lanes(std::move(out.overlays));

    out.music = follow_list(
        music, placer, known != nullptr ? known->music : nullptr, edit_rules::SHORTEST_SOUND,
        [&](const music::MusicClip& c) {
            // A recording's own sound, and a sound separated from its clip, follow whatever the switches say: each is
            // a clip's own sound, which plays with its picture.
            const bool linked =
                recording_of(c) || separated_sound::is_separated(c.extra) || (c.sfx ? kinds.sounds : kinds.music);
            return linked && !locked.music.contains(c.lane) && !locked.added.music.contains(c.id);
        },
        [&](const music::MusicClip& c) {
            if (const auto name = recording_of(c))
                return placer.place_own(*name, c.start, c.end, edit_rules::SHORTEST_SOUND);
            return placer.place(c.start, c.end, edit_rules::SHORTEST_SOUND);
        },
        [](const lists::List<music::MusicClip>& placed, const music::MusicClip& c, double start, double end) {
            return music::landing_lane(placed, c.lane, std::nullopt, start, end);
        },
        changed);

    out.effects = follow_list(
        effects, placer, known != nullptr ? known->effects : nullptr, 0,
        [&](const effects::EffectClip& c) {
            return switch_of(c, kinds) && !locked.effects.contains(c.lane) && !locked.added.effects.contains(c.id);
        },
        [&](const effects::EffectClip& c) {
            return placer.place(c.start, c.end, std::min(c.end - c.start, EFFECT_MIN_LENGTH));
        },
        [](const lists::List<effects::EffectClip>& placed, const effects::EffectClip& c, double start, double end) {
            return effects::free_lane(placed, c.lane, start, end);
        },
        changed);
    return out;
}

}  // namespace

Followed follow_linked(const lists::List<model::Item>& before, const lists::List<model::Item>& after, Tags tags,
                       const lists::List<overlays::Overlay>& layers, const lists::List<music::MusicClip>& music,
                       const lists::List<effects::EffectClip>& effects, const LockedLanes& locked,
                       const linkage::LinkKinds& kinds, const Known* known) {
    const Touched touched(before, after, tags, known != nullptr ? known->rippled_out : nullptr,
                          known != nullptr ? known->put_in : nullptr);
    if (touched.empty()) return {layers, music, effects};
    const Placer placer(before, tags, touched, cut_end(before, after),
                        known != nullptr ? std::optional(known->before_sorted) : std::nullopt);
    return follow_placed(placer, layers, music, effects, locked, kinds, known);
}

struct Points::State {
    Touched touched;
    Placer placer;

    State(const lists::List<model::Item>& before, const lists::List<model::Item>& after, Tags tags, const Known* known)
        : touched(before, after, tags, known != nullptr ? known->rippled_out : nullptr,
                  known != nullptr ? known->put_in : nullptr),
          placer(before, tags, touched, cut_end(before, after),
                 known != nullptr ? std::optional(known->before_sorted) : std::nullopt) {}
};

Points::Points(const lists::List<model::Item>& before, const lists::List<model::Item>& after, Tags tags,
               const Known* known)
    : state_(std::make_unique<State>(before, after, tags, known)) {}

Points::~Points() = default;

bool Points::none_moved() const { return state_->touched.empty(); }

Followed follow_linked(const Points& points, const lists::List<overlays::Overlay>& layers,
                       const lists::List<music::MusicClip>& music, const lists::List<effects::EffectClip>& effects,
                       const LockedLanes& locked, const linkage::LinkKinds& kinds, const Known* known) {
    if (points.none_moved()) return {layers, music, effects};
    return follow_placed(points.state_->placer, layers, music, effects, locked, kinds, known);
}

std::optional<std::pair<double, double>> Points::moving() const {
    if (none_moved()) return std::pair(1.0, 0.0);
    const auto from = state_->placer.first_moved();
    if (!from) return std::pair(1.0, 0.0);
    const auto touched = state_->placer.touched_starts();
    if (!touched) return std::nullopt;
    return std::pair(std::max(touched->first, *from), touched->second);
}

std::optional<std::pair<double, double>> Points::at(double t) const {
    if (none_moved() || !std::isfinite(t)) return std::pair(t, 1.0);
    return state_->placer.point(t);
}

std::optional<std::pair<double, double>> Points::closed_gap(double t) const {
    if (none_moved() || !std::isfinite(t)) return std::nullopt;
    return state_->placer.closed_gap(t);
}

Voices::Voices(const lists::List<music::MusicClip>& before, const lists::List<music::MusicClip>& after) {
    std::unordered_map<std::string_view, std::size_t> by_id;  // the voices' ids, to their place in `voices_`
    for (const music::MusicClip& clip : before) {
        if (!music::is_voice(clip.track) || !std::isfinite(clip.start) || !std::isfinite(clip.end)) continue;
        by_id.emplace(clip.id, voices_.size());
        voices_.push_back({clip.start, clip.end, {0, true}});
    }
    if (voices_.empty()) return;
    for (const music::MusicClip& clip : after) {
        const auto found = by_id.find(clip.id);
        if (found == by_id.end()) continue;
        Voice& v = voices_[found->second];
        v.went = {std::isfinite(clip.start) ? clip.start - v.start : 0, false};
        if (std::abs(v.went.shift) <= NEAR) v.went.shift = 0;
    }
    std::stable_sort(voices_.begin(), voices_.end(), [](const Voice& x, const Voice& y) { return x.start < y.start; });
}

std::optional<Voices::Went> Voices::under(double t) const {
    for (const Voice& v : voices_) {
        if (v.start > t + NEAR) break;
        if (t < v.end - NEAR) return v.went;
    }
    return std::nullopt;
}

std::pair<double, double> Voices::moved() const {
    std::pair<double, double> out{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const Voice& v : voices_) {
        if (v.went.shift == 0 && !v.went.gone) continue;
        out = {std::min(out.first, v.start), std::max(out.second, v.end)};
    }
    return out;
}

}  // namespace kavro_core::edits::link

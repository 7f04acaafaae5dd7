#include "kavro_core/timeline/track_marks.h"

#include "kavro_core/edits/transitions.h"

#include <algorithm>

namespace kavro_core::timeline::scene {

namespace {

// Reads cuts [first, last) of `items` into `out`, whose table of cuts is already sized, after the transitions and
// runs of the cuts before `first`.
void read(TrackMarks& out, const lists::List<model::Item>& items, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        const model::Item& cut = items[i];
        std::uint8_t flags = 0;
        if (model::is_gap(cut)) flags |= TrackMarks::GAP;
        if (auto t = edits::transitions::CutTransition::of(cut)) {
            flags |= TrackMarks::TRANSITION;
            out.transitions.push_back({i, std::move(t->type), t->length});
        }
        if (auto m = compound::compound_of(cut)) {
            flags |= TrackMarks::COMPOUND;
            auto& runs = out.compounds;
            if (!runs.empty() && runs.back().id == m->id && runs.back().last + 1 == i) {
                runs.back().last = i;
            } else {
                runs.push_back({std::string(m->id), std::string(m->name), i, i});
            }
        }
        out.cuts[i] = {cut.start, cut.end, flags};
    }
}

// Joins neighbouring runs of one id: runs kept from both sides of a re-read stretch may continue each other.
void join_runs(std::vector<compound::CompoundRun>& runs) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (kept > 0 && runs[kept - 1].id == runs[k].id && runs[kept - 1].last + 1 == runs[k].first) {
            runs[kept - 1].last = runs[k].last;
        } else {
            if (kept != k) runs[kept] = std::move(runs[k]);
            ++kept;
        }
    }
    runs.resize(kept);
}

}  // namespace

TrackMarks TrackMarks::of(const lists::List<model::Item>& items) {
    TrackMarks out;
    out.cuts.resize(items.size());
    read(out, items, 0, items.size());
    return out;
}

TrackMarks TrackMarks::after(const TrackMarks& marks, const lists::List<model::Item>& before,
                             const lists::List<model::Item>& items) {
    if (marks.cuts.size() != before.size()) return of(items);
    const auto ends = items.common_ends(before);
    const std::size_t n = items.size();
    // Cuts [0, front) are the same stored cuts in both lists; so are [tail, n) here and [old_tail, before.size())
    // there. Only the cuts between are read.
    const std::size_t front = ends.front;
    const std::size_t tail = n - ends.back;
    const std::size_t old_tail = before.size() - ends.back;
    TrackMarks out;
    out.cuts.resize(n);
    std::copy(marks.cuts.begin(), marks.cuts.begin() + static_cast<std::ptrdiff_t>(front), out.cuts.begin());
    std::copy(marks.cuts.begin() + static_cast<std::ptrdiff_t>(old_tail), marks.cuts.end(),
              out.cuts.begin() + static_cast<std::ptrdiff_t>(tail));

    for (const Transition& t : marks.transitions) {
        if (t.cut >= front) break;
        out.transitions.push_back(t);
    }
    for (const compound::CompoundRun& r : marks.compounds) {
        if (r.first >= front) break;
        out.compounds.push_back(r);
        out.compounds.back().last = std::min(r.last, front - 1);
    }
    read(out, items, front, tail);
    for (const Transition& t : marks.transitions) {
        if (t.cut >= old_tail) out.transitions.push_back({t.cut - old_tail + tail, t.type, t.length});
    }
    for (const compound::CompoundRun& r : marks.compounds) {
        if (r.last < old_tail) continue;
        if (r.first >= old_tail) {
            out.compounds.push_back({r.id, r.name, r.first - old_tail + tail, r.last - old_tail + tail});
            continue;
        }
        // The run began among the cuts read again: what is kept of it is named by its own first cut, unless it
        // joins the run before.
        const auto head = compound::compound_of(items[tail]);
        out.compounds.push_back({r.id, head ? std::string(head->name) : r.name, tail, r.last - old_tail + tail});
    }
    join_runs(out.compounds);
    return out;
}

const TrackMarks::Transition* TrackMarks::transition_at(std::size_t cut) const {
    if (!has(cut, TRANSITION)) return nullptr;
    auto it = std::lower_bound(transitions.begin(), transitions.end(), cut,
                               [](const Transition& t, std::size_t c) { return t.cut < c; });
    return it != transitions.end() && it->cut == cut ? &*it : nullptr;
}

const compound::CompoundRun* TrackMarks::compound_at(std::size_t cut) const {
    if (!has(cut, COMPOUND)) return nullptr;
    auto it = std::upper_bound(compounds.begin(), compounds.end(), cut,
                               [](std::size_t c, const compound::CompoundRun& r) { return c < r.first; });
    if (it == compounds.begin()) return nullptr;
    --it;
    return it->last >= cut ? &*it : nullptr;
}

ListMarks ListMarks::of(lists::List<model::Item> items) {
    auto marks = std::make_shared<const TrackMarks>(TrackMarks::of(items));
    return {std::move(items), std::move(marks)};
}

}  // namespace kavro_core::timeline::scene

// Mending a main track whose cuts don't follow one another: the cuts are kept and put end to end where they were
// meant to lie, never thrown away for a fault in a few of them.
#include "validate/steps.h"

#include "kavro_core/model.h"
#include "kavro_core/own_track.h"
#include "kavro_core/speed.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>

namespace kavro_core::validate::detail {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Joins closer than this are taken as meant to meet: the continuity check allows as much at the track's end.
constexpr double JOIN = 0.000001;

// A stored cut as the player reads it, so that the editor's own timing rules (its speed, its speed curve) tell what
// footage it shows where.
class StoredCut final : public model::Shown {
  public:
    explicit StoredCut(const Object& cut)
        : start_(json::num_of(cut, "start").value_or(0)),
          end_(json::num_of(cut, "end").value_or(0)),
          offset_(json::num_of(cut, "videoOffset").value_or(0)),
          extra_(cut) {
        const Value* visual = cut.if_contains("visual");
        if (visual != nullptr && visual->is_object()) {
            if (auto v = model::read_visual(Object(visual->get_object()))) visual_ = std::move(*v);
        }
    }
    double start() const override { return start_; }
    double end() const override { return end_; }
    const model::Visual* visual() const override { return visual_ ? &*visual_ : nullptr; }
    double video_offset() const override { return std::isfinite(offset_) ? offset_ : 0; }
    const json::Kept& extra() const override { return extra_; }

  private:
    double start_, end_, offset_;
    std::optional<model::Visual> visual_;
    json::Kept extra_;
};

// Starts a cut `by` seconds later than stored, as a split there would leave its second piece: its footage moves on
// by what the cut played in those seconds and a speed curve keeps only the part still played, so that every moment
// left shows the footage it showed.
void trim_head(Object& cut, double by) {
    const StoredCut stored(cut);
    const double moved = stored.video_offset() + speed::clip_offset_at(stored, by);
    if (const auto curve = speed::curve_of(stored)) {
        const double length = stored.end() - stored.start();
        json::set(cut, "curve", speed::write_curve(speed::split_curve(*curve, by / length).second));
    }
    json::set(cut, "videoOffset", json::round_us(moved));
}

// An empty stretch of the track as a gap cut, shown as the cut before it would show its phrase.
Object gap_between(double start, double end, const Object* before, json::Storage sp) {
    Object gap(sp);
    gap.emplace("index", 0);
    gap.emplace("start", start);
    gap.emplace("end", end);
    const auto phrase = before != nullptr ? json::num_of(*before, "phraseIndex") : std::nullopt;
    gap.emplace("phraseIndex", phrase ? *phrase : 0.0);
    gap.emplace("videoOffset", 0);
    gap.emplace("visual", nullptr);
    gap.emplace("motion", own_track::neutral_motion());
    const auto keyword = before != nullptr ? json::str_of(*before, "keyword") : std::nullopt;
    gap.emplace("keyword", keyword ? *keyword : std::string_view());
    gap.emplace("gap", true);
    return gap;
}

// The positions of the entries in the order of their starts, the stored order kept among equal starts; entries
// without a readable start come last (they are taken out).
std::vector<std::size_t> start_order(const std::vector<EntryFacts>& facts) {
    std::vector<std::size_t> order(facts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto key = [&](std::size_t i) {
        return std::isfinite(facts[i].start) ? facts[i].start : std::numeric_limits<double>::infinity();
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return order;
}

// Whether taking the readable cuts in the order of their starts changes their order.
bool moved_by_order(const std::vector<std::size_t>& order, const std::vector<EntryFacts>& facts) {
    std::size_t previous = 0;
    bool first = true;
    for (const std::size_t i : order) {
        if (facts[i].unreadable || !std::isfinite(facts[i].start)) continue;
        if (!first && i < previous) return true;
        previous = i;
        first = false;
    }
    return false;
}

void number_in_order(Array& items) {
    for (std::size_t k = 0; k < items.size(); ++k) {
        Object& cut = items[k].get_object();
        const auto index = json::num_of(cut, "index");
        if (!index || *index != static_cast<double>(k)) json::set(cut, "index", static_cast<std::int64_t>(k));
    }
}

}  // namespace

MendedTrack mend_track(Array items, const std::vector<EntryFacts>& facts, double duration, double reach, Notes& notes) {
    MendedTrack out{Array(items.storage()), 0};
    out.items.reserve(items.size() + 1);
    const double last = MAX_TRACK_TIME;
    const bool length_read = !std::isnan(duration);
    double at = 0;  // where the track mended so far ends
    const std::vector<std::size_t> order = start_order(facts);
    if (moved_by_order(order, facts)) notes.add(Repair::CutsOrder);
    for (const std::size_t i : order) {
        const EntryFacts& f = facts[i];
        if (f.unreadable) continue;
        Object& cut = items[i].get_object();
        double start = f.start;
        double end = f.end;
        if (!std::isfinite(start) || !std::isfinite(end) || !(end > start)) {
            notes.add(Repair::CutsWithoutLength);
            continue;
        }
        if (end > last) {
            notes.add(Repair::CutsPastLast);
            end = last;
            if (!(end > std::max(start, at))) continue;
        }
        if (start < at - JOIN) {
            notes.add(out.items.empty() ? Repair::CutBeforeZero : Repair::CutsOverlap);
            Object* before = out.items.empty() ? nullptr : &out.items.back().get_object();
            const double before_start = before != nullptr ? *json::num_of(*before, "start") : 0;
            if (before != nullptr && start > before_start + JOIN) {
                // The cut before gives way: it now ends where this one starts.
                json::set(*before, "end", start);
                at = start;
            } else if (end > at + JOIN) {
                trim_head(cut, at - start);
                start = at;
            } else {
                continue;  // wholly under the cuts before it
            }
        } else if (start > at + JOIN) {
            notes.add(Repair::CutsApart);
            const Object* before = out.items.empty() ? nullptr : &out.items.back().get_object();
            out.items.emplace_back(gap_between(at, start, before, out.items.storage()));
        } else if (start != at) {
            notes.add(Repair::CutJoins);
            start = at;
        }
        json::set(cut, "start", start);
        json::set(cut, "end", end);
        out.items.push_back(std::move(items[i]));
        at = end;
    }
    if (out.items.empty()) {
        // No cut to take a length from: a stored length within the track's bounds stays.
        out.duration = duration <= last ? duration : 0;
        if (duration > last) notes.add(Repair::CutsPastLast);
    } else {
        // Layers, music or effects that go on past the last cut keep the stretch they need as a gap at the end, as
        // an edit leaves it, up to the stored length (when it could be read).
        const double wanted = std::min({length_read ? duration : last, reach, last});
        if (wanted > at + JOIN) {
            notes.add(Repair::EndGap);
            const Object& before = out.items.back().get_object();
            out.items.emplace_back(gap_between(at, wanted, &before, out.items.storage()));
            at = wanted;
        }
        // The length may lie that far from the last cut's end, as the continuity check allows.
        const bool fits = std::abs(duration - at) <= JOIN;
        out.duration = fits ? duration : at;
        if (!fits && length_read && !notes.has(Repair::CutsPastLast)) notes.add(Repair::TrackLength);
    }
    number_in_order(out.items);
    return out;
}

double reach_of(const Object& document) {
    double reach = 0;
    for (std::string_view key : {"overlays", "music", "effects"}) {
        const Value* list = document.if_contains(key);
        if (list == nullptr || !list->is_array()) continue;
        for (const Value& clip : list->get_array()) {
            const Object* o = clip.if_object();
            const auto end = o != nullptr ? json::num_of(*o, "end") : std::nullopt;
            if (end && std::isfinite(*end)) reach = std::max(reach, *end);
        }
    }
    return reach;
}

}  // namespace kavro_core::validate::detail

#include "kavro_core/edits/link.h"

#include "kavro_core/speed.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace kavro_core::edits::link {

namespace {

constexpr double NEAR = 0.000001;
constexpr double LAYER_NEAR = 0.000000001;
constexpr double LAYER_MIN_LENGTH = 0.5;
constexpr double MUSIC_MIN_LENGTH = 0.5;
constexpr double EFFECT_MIN_LENGTH = 0.1;

double rate(const model::Item& cut) { return speed::rate_of(model::shown(cut)); }

// Places clips against one change of the main track. Built once per following, so that finding the cut under a
// clip's start and the segments that cut became costs a search, not a pass over the track.
class Placer {
  public:
    Placer(const lists::List<model::Item>& before, const std::vector<Segment>& segments, double track_end)
        : before_(before), segments_(segments), track_end_(track_end) {
        sorted_ = true;
        for (std::size_t i = 1; i < before.size() && sorted_; ++i) {
            sorted_ = before[i].start >= before[i - 1].start && before[i].end >= before[i - 1].end;
        }
        by_index_.reserve(segments.size());
        for (std::size_t k = 0; k < segments.size(); ++k) by_index_.emplace_back(segments[k].index, k);
        std::stable_sort(by_index_.begin(), by_index_.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }

    Placement place(double a, double b, double min_length) const {
        const double len = b - a;
        double start = a;
        if (auto anchor = anchor_of(a)) {
            auto [first, last] = std::equal_range(by_index_.begin(), by_index_.end(), std::pair(*anchor, 0),
                                                  [](const auto& x, const auto& y) { return x.first < y.first; });
            if (first == last) return {Verdict::Removed, 0, 0};
            const Segment* inside = nullptr;
            const Segment* nearest = nullptr;
            for (auto it = first; it != last && inside == nullptr; ++it) {
                const Segment& s = segments_[it->second];
                if (s.old_start <= a + NEAR && a < s.old_end - NEAR) inside = &s;
                if (nearest == nullptr || std::abs(s.old_start - a) < std::abs(nearest->old_start - a)) nearest = &s;
            }
            if (inside != nullptr) {
                start = inside->new_start + (a - inside->old_start) * inside->scale;
            } else {
                // The stretch under the clip's start is gone: keep the clip inside what is left of the cut.
                const Segment& s = *nearest;
                start = s.new_start + (a - s.old_start) * s.scale;
                start = std::max(start, s.new_start);
                start = std::min(start, std::max(s.new_start, s.new_end - len));
            }
            start = json::round_us(start);
        }
        const double end = json::round_us(std::min(track_end_, start + len));
        if (end - start < min_length - NEAR) return {Verdict::Removed, 0, 0};
        if (std::abs(start - a) <= NEAR && std::abs(end - b) <= NEAR) return {Verdict::Unchanged, 0, 0};
        return {Verdict::Moved, start, end};
    }

  private:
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
        // Starts and ends both rise: the cuts that start by a form a prefix, and those of them that end after
        // a form its tail.
        auto prefix_end = std::partition_point(before_.begin(), before_.end(),
                                               [&](const model::Item& c) { return c.start <= a + NEAR; });
        auto it = std::partition_point(before_.begin(), prefix_end,
                                       [&](const model::Item& c) { return !(a < c.end - NEAR); });
        for (; it != prefix_end; ++it) {
            if (holds(*it, a)) return static_cast<std::uint64_t>(it - before_.begin());
        }
        return std::nullopt;
    }

    const lists::List<model::Item>& before_;
    const std::vector<Segment>& segments_;
    double track_end_;
    bool sorted_ = false;
    std::vector<std::pair<std::uint64_t, std::size_t>> by_index_;  // (segment index, position), by index
};

// Follows one list: `considered` picks the linked clips, `min_length` gives a clip's shortest allowed length and
// `lane` the lane of a moved clip among the clips placed so far (none: it stays where it was).
template <class Clip, class Considered, class MinLength, class Lane>
lists::List<Clip> follow_list(const lists::List<Clip>& list, const Placer& placer, Considered considered,
                              MinLength min_length, Lane lane, bool& changed) {
    std::unordered_map<std::string_view, Placement> verdicts;
    for (const Clip& clip : list) {
        if (!considered(clip)) continue;
        Placement p = placer.place(clip.start, clip.end, min_length(clip));
        if (p.verdict != Verdict::Unchanged) verdicts.insert_or_assign(clip.id, p);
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

Tags tag_items(const lists::List<model::Item>& cuts) {
    // Epochs are never reused, so a mark left on a cut by an earlier change (a copy kept on a clipboard, in an undo
    // step) never counts as a piece of this one.
    static std::atomic<std::uint64_t> last_epoch{0};
    const Tags tags{last_epoch.fetch_add(1, std::memory_order_relaxed) + 1};
    for (std::size_t i = 0; i < cuts.size(); ++i) cuts[i].mark.set({tags.epoch, i, cuts[i].start});
    return tags;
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
        const model::EditMark::Value mark = cut.mark.get();
        if (mark.epoch != tags.epoch || tags.epoch == 0 || mark.index >= before.size() || !std::isfinite(mark.start))
            continue;
        const model::Item& was = before[mark.index];
        Segment seg;
        seg.index = mark.index;
        seg.old_start = mark.start;
        seg.new_start = cut.start;
        seg.new_end = cut.end;
        // A cut the change left alone is the very cut of the track before: same rate, nothing to read.
        seg.scale = &was == &cut ? 1 : rate(was) / rate(cut);
        seg.old_end = seg.old_start + (seg.new_end - seg.new_start) / seg.scale;
        out.push_back(seg);
    }
    return out;
}

Placement place_of(const lists::List<model::Item>& before, const std::vector<Segment>& segments, double track_end,
                   double a, double b, double min_length) {
    return Placer(before, segments, track_end).place(a, b, min_length);
}

Followed follow_linked(const lists::List<model::Item>& before, const lists::List<model::Item>& after, Tags tags,
                       const lists::List<overlays::Overlay>& layers, const lists::List<music::MusicClip>& music,
                       const lists::List<effects::EffectClip>& effects, const LockedLanes& locked,
                       const linkage::LinkKinds& kinds) {
    const std::vector<Segment> segments = segments_of(after, tags, before);
    if (segments.empty()) return {layers, music, effects};
    const Placer placer(before, segments, after.back().end);
    Followed out;
    bool changed = false;

    out.overlays = follow_list(
        layers, placer,
        [&](const overlays::Overlay& o) {
            return linkage::linked_overlay(o, kinds) && !locked.layers.contains(o.lane);
        },
        [](const overlays::Overlay& o) { return std::min(o.end - o.start, LAYER_MIN_LENGTH); },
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
        music, placer,
        [&](const music::MusicClip& c) {
            auto recording = json::str_of(c.extra, "recording");
            const bool linked = (recording && !recording->empty()) || (c.sfx ? kinds.sounds : kinds.music);
            return linked && !locked.music.contains(c.lane);
        },
        [](const music::MusicClip&) { return MUSIC_MIN_LENGTH; },
        [](const lists::List<music::MusicClip>& placed, const music::MusicClip& c, double start, double end) {
            return music::landing_lane(placed, c.lane, std::nullopt, start, end);
        },
        changed);

    out.effects = follow_list(
        effects, placer,
        [&](const effects::EffectClip& c) { return switch_of(c, kinds) && !locked.effects.contains(c.lane); },
        [](const effects::EffectClip& c) { return std::min(c.end - c.start, EFFECT_MIN_LENGTH); },
        [](const lists::List<effects::EffectClip>& placed, const effects::EffectClip& c, double start, double end) {
            return effects::free_lane(placed, c.lane, start, end);
        },
        changed);
    return out;
}

}  // namespace kavro_core::edits::link

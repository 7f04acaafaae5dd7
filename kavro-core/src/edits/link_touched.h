#pragma once
// What one change did to the main track, as the placer of the linked clips reads it: the cuts the tracks before and
// after share at their front and back, and the marked cuts between them, in track order.

#include "kavro_core/edits/link.h"
#include "kavro_core/speed.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_core::edits::link::detail {

// The rate a cut plays its source at.
inline double rate(const model::Item& cut) { return speed::rate_of(model::shown(cut)); }

// Whether two cuts play at the same rate without reading it: the rate comes from the kept keys ("speed",
// "curve") of a video cut, so a copy that still shares its original's kept keys and is a clip just as it was (a
// cut moved by a ripple, say) keeps its rate.
inline bool same_rate(const model::Item& was, const model::Item& cut) {
    const auto video = [](const model::Item& c) { return c.shot().visual && c.shot().visual->kind == "video"; };
    return was.extra.shares(cut.extra) && video(was) == video(cut);
}

// Whether a cut of the changed track carries a mark of this change naming a cut of `before` with a finite start.
inline bool marked_here(const model::EditMark::Value& mark, Tags tags, const lists::List<model::Item>& before) {
    return mark.epoch == tags.epoch && tags.epoch != 0 && mark.index < before.size() && std::isfinite(mark.start);
}

// The segment of a cut of the changed track that is `marked_here`.
inline Segment segment_from(const model::Item& cut, const model::EditMark::Value& mark,
                            const lists::List<model::Item>& before) {
    const model::Item& was = before[mark.index];
    Segment seg;
    seg.index = mark.index;
    seg.old_start = mark.start;
    seg.new_start = cut.start;
    seg.new_end = cut.end;
    // A cut the change left alone is the very cut of the track before, and a moved copy keeps its kept keys: same
    // rate, nothing to read.
    seg.scale = &was == &cut || same_rate(was, cut) ? 1 : rate(was) / rate(cut);
    seg.old_end = seg.old_start + (seg.new_end - seg.new_start) / seg.scale;
    return seg;
}

// The segment one cut of the changed track gives: none unless it is `marked_here`.
inline std::optional<Segment> segment_of(const model::Item& cut, Tags tags, const lists::List<model::Item>& before) {
    const model::EditMark::Value mark = cut.mark.get();
    if (!marked_here(mark, tags, before)) return std::nullopt;
    return segment_from(cut, mark, before);
}

// How many of `places` (ascending, each once: where cuts were taken out of a track or put into it) are at most `x`
// once each is less the number before it; `places[i] - i` never falls along the list, so the count is found by halving.
inline std::size_t shifted_at_most(const std::vector<std::size_t>& places, std::size_t x) {
    std::size_t lo = 0;
    std::size_t hi = places.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (places[mid] - mid <= x) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// What a change did to the track: the cuts both tracks share at their front and back (the same stored cuts, in
// place) and the marked cuts between them, in track order. Built from the tables and the marks of the touched
// cuts only; the segment of a touched cut is worked out when a clip asks for it, as a ripple touches every later
// cut and few of them carry a clip.
class Touched {
  public:
    lists::List<model::Item>::Ends ends;
    std::size_t before_size = 0;
    // Whether the shared cuts count as pieces of the marked track: a shared cut is the very cut of the track before,
    // in its place (its position less the change in size at the back), so it needs no mark to say so.
    bool shared_marked = false;

    // Segments given as they are, with no shared cuts.
    explicit Touched(std::vector<Segment> segments) : given_(std::move(segments)) {}

    // The touched cuts of `after` by their marks or, when `after` is `before` laid out without the cuts at
    // `rippled_out` or with new cuts at `put_in`, by their places.
    Touched(const lists::List<model::Item>& before, const lists::List<model::Item>& after, Tags tags,
            const std::vector<std::size_t>* rippled_out, const std::vector<std::size_t>* put_in)
        : ends(before.common_ends(after)),
          before_size(before.size()),
          before_(&before),
          after_(&after),
          rippled_out_(rippled_out),
          put_in_(rippled_out == nullptr ? put_in : nullptr) {
        const std::size_t touched = after.size() - std::min(after.size(), ends.front + ends.back);
        if (rippled()) {
            rippled_ = touched;
            shared_marked = ends.front > 0 || ends.back > 0;
            return;
        }
        marked_.reserve(touched);
        for (std::size_t j = ends.front; j + ends.back < after.size(); ++j) {
            const model::EditMark::Value mark = after[j].mark.get();
            if (marked_here(mark, tags, before)) marked_.push_back({mark.index, j});
        }
        shared_marked = tags.epoch != 0 && (ends.front > 0 || ends.back > 0);
    }

    // Whether the touched cuts are known by their places (a ripple), not by marks.
    [[nodiscard]] bool rippled() const { return rippled_out_ != nullptr || put_in_ != nullptr; }
    // The touched cuts that give a segment, in track order (for a ripple, every touched cut).
    [[nodiscard]] std::size_t size() const {
        if (rippled()) return rippled_;
        return after_ != nullptr ? marked_.size() : given_.size();
    }
    // The position before the change of the cut the `k`th segment comes from.
    [[nodiscard]] std::uint64_t index(std::size_t k) const {
        if (rippled()) return place_before(ends.front + k);
        return after_ != nullptr ? marked_[k].index : given_[k].index;
    }
    // The `k`th segment; none for a rippled cut whose start before was not finite (as a mark of one counts not).
    [[nodiscard]] std::optional<Segment> segment(std::size_t k) const {
        if (after_ == nullptr) return given_[k];
        if (rippled()) {
            const std::size_t j = ends.front + k;
            if (put_in_ != nullptr && std::binary_search(put_in_->begin(), put_in_->end(), j)) return std::nullopt;
            const std::size_t b = place_before(j);
            const double start = (*before_)[b].start;
            if (!std::isfinite(start)) return std::nullopt;
            return segment_from((*after_)[ends.front + k], {0, b, start}, *before_);
        }
        const model::Item& cut = (*after_)[marked_[k].at];
        return segment_from(cut, cut.mark.get(), *before_);
    }
    // For a ripple: the `k` of the touched cut that was cut `b` of the track before; none when it was taken out or
    // is not among the touched.
    [[nodiscard]] std::optional<std::size_t> rippled_from(std::uint64_t b) const {
        std::size_t j = 0;
        if (put_in_ != nullptr) {
            // The cuts put in before it are those whose place, less the number put in before them, is at most `b`.
            j = b + shifted_at_most(*put_in_, b);
        } else {
            const auto& out = *rippled_out_;
            const auto at = std::lower_bound(out.begin(), out.end(), b);
            if (at != out.end() && *at == b) return std::nullopt;
            j = b - static_cast<std::size_t>(at - out.begin());
        }
        if (j < ends.front || j - ends.front >= rippled_) return std::nullopt;
        return j - ends.front;
    }

    // Whether cut `b` of the track before is one of the shared cuts at the front or the back.
    [[nodiscard]] bool kept(std::size_t b) const {
        return shared_marked && (b < ends.front || b >= before_size - ends.back);
    }
    [[nodiscard]] bool empty() const { return size() == 0 && !shared_marked; }
    // The changed track; none when the segments were given.
    [[nodiscard]] const lists::List<model::Item>* after() const { return after_; }
    // The segment of the shared cut `b` of the track before (`kept`): itself where it stands; none without a finite
    // start, as for a marked cut.
    [[nodiscard]] std::optional<Segment> kept_segment(std::size_t b) const {
        const model::Item& cut = (*before_)[b];
        if (!std::isfinite(cut.start)) return std::nullopt;
        return segment_from(cut, {0, b, cut.start}, *before_);
    }

  private:
    struct Marked {
        std::uint64_t index = 0;  // the cut's position before the change
        std::size_t at = 0;       // its position after
    };
    // The place before the ripple of the cut now at `j`: the cuts taken out before it are those whose place, less
    // the number taken out before them, is at most `j`.
    [[nodiscard]] std::size_t place_before(std::size_t j) const {
        if (put_in_ != nullptr) {
            // Less the cuts put in before it.
            return j -
                   static_cast<std::size_t>(std::lower_bound(put_in_->begin(), put_in_->end(), j) - put_in_->begin());
        }
        return j + shifted_at_most(*rippled_out_, j);
    }

    std::vector<Segment> given_;
    const lists::List<model::Item>* before_ = nullptr;
    const lists::List<model::Item>* after_ = nullptr;  // null when the segments were given
    std::vector<Marked> marked_;
    const std::vector<std::size_t>* rippled_out_ = nullptr;
    const std::vector<std::size_t>* put_in_ = nullptr;
    std::size_t rippled_ = 0;  // touched cuts of a ripple
};

}  // namespace kavro_core::edits::link::detail

// The bodies of the shared clip edits of "kavro_core/edits/timed.h", over the rules of one kind.
//
// A kind's source specialises `Rules<Clip>` and instantiates the operations with `KAVRO_TIMED_INSTANTIATE`. The
// rules hold only what differs between the kinds:
//
//     MOST                      most clips a list holds; a split or copy past it is refused
//     NEIGHBOUR                 how close a clip on the lane may end (or start) and still bound a trim, seconds
//     STAYS                     a move that cannot be placed leaves the list as it was instead of refusing
//     COMPACTS                  a list that gains or moves a clip comes back with its lanes renumbered densely
//     split_point(c, t, fps)    where a split at `t` cuts, or none
//     divide(c, first, second, cut)          what else each piece keeps (offsets, fades, keys …)
//     moved_span(c, start, limit)            the span a move to `start` gives, or none
//     lane_for(list, c, wanted, span)        the lane a moved span lands on, or none
//     copied(c)                 what a copy leaves behind
//     compact(list)             the lanes renumbered (used when COMPACTS)
//     trimmed(c, edge, time, limit, room)    the clip with one edge moved, or none
//     removed(list)             what follows a removal
#pragma once

#include "kavro_core/edits/timed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::edits::timed::detail {

template <class Clip>
struct Rules;

/// Where a split cuts: the time both pieces meet at, and the time the first piece plays before it (measured from
/// the unrounded time where a kind rounds the meeting point).
struct Cut {
    double at = 0;
    double into = 0;
};

/// A span on the timeline, in seconds.
struct Span {
    double start = 0;
    double end = 0;
};

/// What a clip's lane neighbours leave a trim: the latest end of a clip before it (from 0) and the earliest start
/// of a clip after it (from infinity).
struct Room {
    double earliest = 0;
    double latest = std::numeric_limits<double>::infinity();
};

template <class Clip>
typename lists::List<Clip>::const_iterator find(const lists::List<Clip>& clips, std::string_view id) {
    return std::find_if(clips.begin(), clips.end(), [&](const Clip& c) { return c.id == id; });
}

template <class Clip>
std::size_t index_of(const lists::List<Clip>& clips, typename lists::List<Clip>::const_iterator it) {
    return static_cast<std::size_t>(it - clips.begin());
}

/// The room of `clip` among the other clips on its lane; a neighbour within `touch` of an edge still bounds it.
template <class Clip>
Room room_of(const lists::List<Clip>& clips, const Clip& clip, double touch) {
    Room room;
    for (const Clip& c : clips) {
        if (c.id == clip.id || c.lane != clip.lane) continue;
        if (c.start >= clip.end - touch) room.latest = std::min(room.latest, c.start);
        if (c.end <= clip.start + touch) room.earliest = std::max(room.earliest, c.end);
    }
    return room;
}

}  // namespace kavro_core::edits::timed::detail

namespace kavro_core::edits::timed {

template <class Clip>
std::optional<lists::List<Clip>> split(lists::List<Clip>&& clips, std::string_view id, std::string second_id,
                                       double time, double fps) {
    using R = detail::Rules<Clip>;
    // A piece past the limit would be dropped the next time the project opens.
    if (clips.size() >= R::MOST) return std::nullopt;
    const auto it = detail::find(clips, id);
    if (it == clips.end()) return std::nullopt;
    const std::optional<detail::Cut> cut = R::split_point(*it, time, fps);
    if (!cut) return std::nullopt;
    Clip first = *it;
    Clip second = *it;
    second.id = std::move(second_id);
    first.end = cut->at;
    second.start = cut->at;
    R::divide(*it, first, second, *cut);
    const std::size_t at = detail::index_of(clips, it);
    clips.set(at, std::move(first));
    clips.insert(at + 1, std::move(second));
    return std::move(clips);
}

template <class Clip>
std::optional<lists::List<Clip>> move(const lists::List<Clip>& clips, std::string_view id,
                                      std::optional<std::uint64_t> lane, double start, double limit) {
    using R = detail::Rules<Clip>;
    const auto unplaced = [&]() -> std::optional<lists::List<Clip>> {
        if (R::STAYS) return clips;
        return std::nullopt;
    };
    const auto it = detail::find(clips, id);
    if (it == clips.end()) return unplaced();
    const std::optional<detail::Span> span = R::moved_span(*it, start, limit);
    if (!span || !std::isfinite(span->start) || !std::isfinite(span->end)) return unplaced();
    const std::optional<std::uint64_t> landed = R::lane_for(clips, *it, lane, *span);
    if (!landed) return std::nullopt;
    if (span->start == it->start && span->end == it->end && *landed == it->lane) return clips;
    lists::List<Clip> out = clips;
    Clip& moved = out.edit(detail::index_of(clips, it));
    moved.lane = *landed;
    moved.start = span->start;
    moved.end = span->end;
    if constexpr (R::COMPACTS) return R::compact(std::move(out));
    return out;
}

template <class Clip>
std::optional<lists::List<Clip>> copy(const lists::List<Clip>& clips, std::string_view id,
                                      std::optional<std::uint64_t> lane, std::string copy_id, double start,
                                      double limit) {
    using R = detail::Rules<Clip>;
    // A copy past the limit would be dropped the next time the project opens.
    if (clips.size() >= R::MOST) return std::nullopt;
    const auto it = detail::find(clips, id);
    if (it == clips.end()) return std::nullopt;
    Clip copy = *it;
    copy.id = std::move(copy_id);
    R::copied(copy);
    lists::List<Clip> with = clips;
    with.push_back(std::move(copy));
    auto out = timed::move<Clip>(with, with.back().id, lane, start, limit);
    if constexpr (R::COMPACTS) {
        // A copy left where it was still takes its place in the renumbered lanes.
        if (out && *out == with) return R::compact(std::move(*out));
    }
    return out;
}

template <class Clip>
std::optional<lists::List<Clip>> trim(const lists::List<Clip>& clips, std::string_view id, Edge edge, double time,
                                      double limit) {
    using R = detail::Rules<Clip>;
    const auto it = detail::find(clips, id);
    if (it == clips.end()) return std::nullopt;
    std::optional<Clip> trimmed = R::trimmed(*it, edge, time, limit, detail::room_of(clips, *it, R::NEIGHBOUR));
    if (!trimmed) return std::nullopt;
    if (*trimmed == *it) return clips;
    lists::List<Clip> out = clips;
    out.set(detail::index_of(clips, it), std::move(*trimmed));
    return out;
}

template <class Clip>
lists::List<Clip> remove(const lists::List<Clip>& clips, std::string_view id) {
    if (detail::find(clips, id) == clips.end()) return clips;
    lists::List<Clip> out;
    out.reserve(clips.size());
    for (const Clip& c : clips) {
        if (c.id != id) out.push_back(c);
    }
    return detail::Rules<Clip>::removed(std::move(out));
}

}  // namespace kavro_core::edits::timed

/// Instantiates the shared edits for `Clip`, inside namespace `kavro_core::edits::timed` of the kind's source and
/// after its `detail::Rules<Clip>`.
#define KAVRO_TIMED_INSTANTIATE(Clip)                                                                                 \
    template std::optional<lists::List<Clip>> split<Clip>(lists::List<Clip>&&, std::string_view, std::string, double, \
                                                          double);                                                    \
    template std::optional<lists::List<Clip>> move<Clip>(const lists::List<Clip>&, std::string_view,                  \
                                                         std::optional<std::uint64_t>, double, double);               \
    template std::optional<lists::List<Clip>> copy<Clip>(const lists::List<Clip>&, std::string_view,                  \
                                                         std::optional<std::uint64_t>, std::string, double, double);  \
    template std::optional<lists::List<Clip>> trim<Clip>(const lists::List<Clip>&, std::string_view, Edge, double,    \
                                                         double);                                                     \
    template lists::List<Clip> remove<Clip>(const lists::List<Clip>&, std::string_view);

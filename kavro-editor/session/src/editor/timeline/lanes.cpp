/*
 * Places a clip, moved or copied, in a lane opened for it and returns the new list, or nothing
 * when the placement fails or too many lanes would be in use. The list passes through open_lane,
 * then a copy or a move, and then the lane limit and renumbering that its clip type calls for. The
 * caller's list is only read, so a refusal leaves it as it was.
 */
#include "kavro_editor/editor/timeline/lanes.h"

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>

#include "kavro_core/edits/timed.h"

namespace kavro_editor::editor::timeline::drag {
namespace {

// The highest lane in use, leaving out clip `except` when it is given.
template <class Clips>
std::uint64_t highest_lane(const Clips& clips, std::string_view except = {}) {
    // An empty list gives 0, just like a list whose clips are all in lane 0.
    std::uint64_t top = 0;
    for (const auto& c : clips) {
        if (except.empty() || c.id != except) {
            top = std::max(top, c.lane);
        }
    }
    return top;
}

// Lanes in use renumbered 0, 1, 2 … in their order; the list order stays.
template <class Clips>
Clips dense(Clips clips) {
    // The map sorts by lane and holds each lane once, so counting through it gives the new
    // numbers: clips in lanes 5, 2, 5, 9 give 2→0, 5→1, 9→2 and end up in 1, 0, 1, 2.
    std::map<std::uint64_t, std::uint64_t> lanes;
    for (const auto& c : clips) {
        lanes.emplace(c.lane, 0);
    }
    std::uint64_t next = 0;
    for (auto& [lane, to] : lanes) {
        to = next++;
    }
    // Only clips whose number changes are edited. The lookups add nothing to the map, since each
    // clip's lane was entered above.
    clips.edit_if([&](const auto& c) { return lanes[c.lane] != c.lane; }, [&](auto& c) { c.lane = lanes[c.lane]; });
    return clips;
}

}  // namespace

template <class Clip>
std::optional<kavro_core::lists::List<Clip>> clip_into_new_lane(const kavro_core::lists::List<Clip>& clips,
                                                                std::string_view id, std::uint64_t lane, Copy copy,
                                                                std::string_view copy_id, double start,
                                                                double latest_end) {
    namespace timed = kavro_core::edits::timed;
    constexpr bool music = std::is_same_v<Clip, kavro_core::music::MusicClip>;
    constexpr bool effects = std::is_same_v<Clip, kavro_core::effects::EffectClip>;
    const auto opened = timed::open_lane(clips, lane);
    // A moved clip leaves its old lane, so it is left out of the count; a copy's source stays and
    // counts. Lane EFFECT_LANES - 1 still passes, EFFECT_LANES does not.
    if constexpr (effects) {
        if (highest_lane(opened, copy == Copy::Yes ? std::string_view{} : id) >= EFFECT_LANES) {
            return std::nullopt;
        }
    }
    auto placed = copy == Copy::Yes ? timed::copy(opened, id, lane, std::string(copy_id), start, latest_end)
                                    : timed::move(opened, id, lane, start, latest_end);
    if (!placed) {
        return std::nullopt;
    }
    if constexpr (music) {
        // The limit is tested after compact_lanes has run, so it applies to the lanes as they will
        // be returned.
        placed = kavro_core::music::compact_lanes(std::move(*placed));
        if (!placed->empty() && highest_lane(*placed) >= kavro_core::music::MUSIC_LANES) {
            return std::nullopt;
        }
    }
    if constexpr (effects) {
        return dense(std::move(*placed));
    }
    return placed;
}

// The template's body is in this source file, so other sources can link only to the clip types
// instantiated here; a further type needs its own instantiation.
template std::optional<kavro_core::lists::List<kavro_core::overlays::Overlay>> clip_into_new_lane(
    const kavro_core::lists::List<kavro_core::overlays::Overlay>&, std::string_view, std::uint64_t, Copy,
    std::string_view, double, double);
template std::optional<kavro_core::lists::List<kavro_core::music::MusicClip>> clip_into_new_lane(
    const kavro_core::lists::List<kavro_core::music::MusicClip>&, std::string_view, std::uint64_t, Copy,
    std::string_view, double, double);
template std::optional<kavro_core::lists::List<kavro_core::effects::EffectClip>> clip_into_new_lane(
    const kavro_core::lists::List<kavro_core::effects::EffectClip>&, std::string_view, std::uint64_t, Copy,
    std::string_view, double, double);

}  // namespace kavro_editor::editor::timeline::drag

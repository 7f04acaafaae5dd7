#include "kavro_editor/editor/timeline/lanes.h"

#include <algorithm>
#include <map>
#include <string>

#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/music.h"

namespace kavro_editor::editor::timeline::drag {
namespace {

// Every clip on `lane` or past it one lane further on.
template <class Clips>
Clips opened_at(Clips clips, std::uint64_t lane) {
    clips.edit_if([&](const auto& c) { return c.lane >= lane; }, [](auto& c) { ++c.lane; });
    return clips;
}

// The highest lane in use, leaving out clip `except` when it is given.
template <class Clips>
std::uint64_t highest_lane(const Clips& clips, std::string_view except = {}) {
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
    std::map<std::uint64_t, std::uint64_t> lanes;
    for (const auto& c : clips) {
        lanes.emplace(c.lane, 0);
    }
    std::uint64_t next = 0;
    for (auto& [lane, to] : lanes) {
        to = next++;
    }
    clips.edit_if([&](const auto& c) { return lanes[c.lane] != c.lane; }, [&](auto& c) { c.lane = lanes[c.lane]; });
    return clips;
}

}  // namespace

std::optional<kavro_core::lists::List<kavro_core::music::MusicClip>> music_into_new_lane(
    const kavro_core::lists::List<kavro_core::music::MusicClip>& music, std::string_view id, std::uint64_t lane,
    Copy copy, std::string_view copy_id, double start, double latest_end) {
    namespace mu = kavro_core::edits::music;
    const auto opened = opened_at(music, lane);
    auto placed = copy == Copy::Yes ? mu::copy_clip(opened, id, lane, std::string(copy_id), start, latest_end)
                                    : mu::move_clip(opened, id, lane, start, latest_end);
    if (!placed) {
        return std::nullopt;
    }
    placed = kavro_core::music::compact_lanes(std::move(*placed));
    if (!placed->empty() && highest_lane(*placed) >= kavro_core::music::MUSIC_LANES) {
        return std::nullopt;
    }
    return placed;
}

std::optional<kavro_core::lists::List<kavro_core::effects::EffectClip>> effect_into_new_lane(
    const kavro_core::lists::List<kavro_core::effects::EffectClip>& effects, std::string_view id, std::uint64_t lane,
    Copy copy, std::string_view copy_id, double start, double latest_end) {
    namespace fx = kavro_core::edits::effects;
    const auto opened = opened_at(effects, lane);
    if (highest_lane(opened, copy == Copy::Yes ? std::string_view{} : id) >= EFFECT_LANES) {
        return std::nullopt;
    }
    auto placed = copy == Copy::Yes ? fx::copy_effect(opened, id, lane, std::string(copy_id), start, latest_end)
                                    : fx::move_effect(opened, id, lane, start, latest_end);
    if (!placed) {
        return std::nullopt;
    }
    return dense(std::move(*placed));
}

}  // namespace kavro_editor::editor::timeline::drag

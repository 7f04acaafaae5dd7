#include "kavro_core/edits/music.h"

#include "kavro_core/json.h"

#include <algorithm>
#include <utility>

namespace kavro_core::edits::music {

using kavro_core::music::MusicClip;

/// Shortest piece a split may leave, in seconds.
constexpr double SHORTEST = 0.499999;

std::optional<lists::List<MusicClip>> split_clip(lists::List<MusicClip>&& clips, std::string_view id,
                                                 std::string second_id, double time) {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const MusicClip& c) { return c.id == id; });
    if (it == clips.end()) return std::nullopt;
    // Written so that a time that is not a number is refused as well.
    if (!(time - it->start >= SHORTEST) || !(it->end - time >= SHORTEST)) return std::nullopt;
    const double t = json::round_us(time);
    MusicClip second = *it;
    second.id = std::move(second_id);
    second.start = t;
    second.offset = json::round_us(it->offset + (time - it->start));
    second.fade_in = 0;
    const std::size_t at = static_cast<std::size_t>(it - clips.begin());
    MusicClip& first = clips.edit(at);
    first.end = t;
    first.fade_out = 0;
    clips.insert(at + 1, std::move(second));
    return std::move(clips);
}

std::optional<lists::List<MusicClip>> split_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                 std::string second_id, double time) {
    lists::List<MusicClip> copy = clips;
    return split_clip(std::move(copy), id, std::move(second_id), time);
}

}  // namespace kavro_core::edits::music

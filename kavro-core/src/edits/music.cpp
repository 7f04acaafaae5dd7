#include "kavro_core/edits/music.h"

#include "kavro_core/json.h"
#include "kavro_core/names.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::edits::music {

using kavro_core::music::MusicClip;

/// Shortest piece a split may leave, in seconds.
constexpr double SHORTEST = 0.499999;

std::optional<lists::List<MusicClip>> split_clip(lists::List<MusicClip>&& clips, std::string_view id,
                                                 std::string second_id, double time) {
    // A piece past the limit would be dropped the next time the project opens.
    if (clips.size() >= MAX_CLIPS) return std::nullopt;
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

namespace {

// Clips this close count as touching when a trim looks for its neighbours.
constexpr double TOUCH = 0.000001;

double floor_tenths(double x) { return std::max(std::floor(x * 10 + 0.000001) / 10, 0.0); }

lists::List<MusicClip>::const_iterator find(const lists::List<MusicClip>& clips, std::string_view id) {
    return std::find_if(clips.begin(), clips.end(), [&](const MusicClip& c) { return c.id == id; });
}

}  // namespace

std::string new_music_id() { return "music-" + names::short_id(); }

std::optional<lists::List<MusicClip>> add_clip(const lists::List<MusicClip>& clips,
                                               const kavro_core::music::MusicTrack& track,
                                               std::optional<std::uint64_t> wanted_lane, AddKind kind, std::string id,
                                               double start, double end) {
    if (clips.size() >= MAX_CLIPS) return std::nullopt;
    start = std::isnan(start) ? 0.0 : std::max(start, 0.0);
    // A clip reaching past ten hours would be dropped the next time the project opens.
    end = std::min({end, start + track.duration, kavro_core::music::MAX_CLIP_TIME});
    // Written so that an end that is not a number is refused as well.
    if (!(end - start >= SHORTEST) || !std::isfinite(end)) return std::nullopt;
    auto lane = kavro_core::music::landing_lane(clips, wanted_lane, std::nullopt, start, end);
    if (!lane) return std::nullopt;

    MusicClip clip;
    clip.id = std::move(id);
    clip.track = track;
    clip.lane = *lane;
    clip.start = json::round_us(start);
    clip.end = json::round_us(end);
    const bool sfx = kind == AddKind::SoundEffect;
    clip.volume_db = sfx ? -6 : -16;
    clip.fade_in = sfx ? 0 : 0.5;
    clip.fade_out = sfx ? 0 : 1.0;
    clip.duck = !sfx;
    clip.sfx = sfx;
    lists::List<MusicClip> out = clips;
    out.push_back(std::move(clip));
    return out;
}

std::optional<lists::List<MusicClip>> move_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                std::optional<std::uint64_t> wanted_lane, double start,
                                                double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || std::isnan(start)) return std::nullopt;
    const double length = it->end - it->start;
    latest_end = std::min(latest_end, kavro_core::music::MAX_CLIP_TIME);
    const double latest = std::max(latest_end - length, 0.0);
    const double s = json::round_us(std::max(0.0, std::min(start, latest)));
    const double e = json::round_us(length + s);
    if (!std::isfinite(s) || !std::isfinite(e)) return std::nullopt;
    auto lane = kavro_core::music::landing_lane(clips, wanted_lane, id, s, e);
    if (!lane) return std::nullopt;
    lists::List<MusicClip> out = clips;
    MusicClip& moved = out.edit(static_cast<std::size_t>(it - clips.begin()));
    moved.lane = *lane;
    moved.start = s;
    moved.end = e;
    return out;
}

std::optional<lists::List<MusicClip>> copy_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                std::optional<std::uint64_t> wanted_lane, std::string copy_id,
                                                double start, double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || clips.size() >= MAX_CLIPS) return std::nullopt;
    lists::List<MusicClip> with = clips;
    MusicClip copy = *it;
    copy.id = std::move(copy_id);
    with.push_back(std::move(copy));
    return move_clip(with, with.back().id, wanted_lane, start, latest_end);
}

std::optional<lists::List<MusicClip>> trim_clip(const lists::List<MusicClip>& clips, std::string_view id, Edge edge,
                                                double time, double latest_end) {
    const auto it = find(clips, id);
    if (it == clips.end() || std::isnan(time)) return std::nullopt;
    MusicClip clip = *it;
    latest_end = std::min(latest_end, kavro_core::music::MAX_CLIP_TIME);
    const auto neighbour = [&](const MusicClip& c) { return c.id != id && c.lane == clip.lane; };
    if (edge == Edge::End) {
        double bound = std::numeric_limits<double>::infinity();
        for (const MusicClip& c : clips) {
            if (neighbour(c) && c.start >= clip.end - TOUCH) bound = std::min(bound, c.start);
        }
        double e = std::min({time, bound, latest_end, clip.start + clip.track.duration - clip.offset});
        clip.end = json::round_us(std::max(e, clip.start + MIN_TRIMMED_SECONDS));
    } else {
        double bound = 0;
        for (const MusicClip& c : clips) {
            if (neighbour(c) && c.end <= clip.start + TOUCH) bound = std::max(bound, c.end);
        }
        double s = std::max({time, bound, clip.start - clip.offset, 0.0});
        s = json::round_us(std::min(s, clip.end - MIN_TRIMMED_SECONDS));
        clip.offset = json::round_us(clip.offset + (s - clip.start));
        clip.start = s;
    }
    const double length = clip.end - clip.start;
    clip.fade_in = std::min(clip.fade_in, floor_tenths(length));
    clip.fade_out = std::min(clip.fade_out, floor_tenths(length - clip.fade_in));
    lists::List<MusicClip> out = clips;
    out.set(static_cast<std::size_t>(it - clips.begin()), std::move(clip));
    return out;
}

lists::List<MusicClip> remove_clip(const lists::List<MusicClip>& clips, std::string_view id) {
    lists::List<MusicClip> out;
    out.reserve(clips.size());
    for (const MusicClip& c : clips) {
        if (c.id != id) out.push_back(c);
    }
    return out;
}

}  // namespace kavro_core::edits::music

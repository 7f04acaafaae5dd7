#include "kavro_core/edits/music.h"

#include "detail/timed.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/json.h"
#include "kavro_core/names.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kavro_core::edits::music {

using kavro_core::music::MusicClip;

namespace {

// Shortest piece a split or an added clip may leave, in seconds.

}  // namespace

std::string new_music_id() { return "music-" + names::short_id(); }

AddKind add_kind_of(const kavro_core::music::MusicTrack& track) {
    return kavro_core::music::is_voice(track) ? AddKind::Voice : AddKind::Music;
}

AddKind kind_of(const MusicClip& clip) { return clip.sfx ? AddKind::SoundEffect : add_kind_of(clip.track); }

std::optional<lists::List<MusicClip>> add_clip(const lists::List<MusicClip>& clips,
                                               const kavro_core::music::MusicTrack& track,
                                               std::optional<std::uint64_t> wanted_lane, AddKind kind, std::string id,
                                               double start, double end) {
    if (clips.size() >= MAX_CLIPS) return std::nullopt;
    start = std::isnan(start) ? 0.0 : std::max(start, 0.0);
    // A clip reaching past ten hours would be dropped the next time the project opens.
    end = std::min({end, start + track.duration, kavro_core::music::MAX_CLIP_TIME});
    // Written so that an end that is not a number is refused as well.
    if (!edit_rules::sound_kept(end - start) || !std::isfinite(end)) return std::nullopt;
    auto lane = kavro_core::music::landing_lane(clips, wanted_lane, std::nullopt, start, end);
    if (!lane) return std::nullopt;

    MusicClip clip;
    clip.id = std::move(id);
    clip.track = track;
    clip.lane = *lane;
    clip.start = json::round_us(start);
    clip.end = json::round_us(end);
    // A recorded voice is added as a sound effect is (no fades, no ducking) but at its own level and as a voice.
    const bool sfx = kind == AddKind::SoundEffect;
    const bool music = kind == AddKind::Music;
    clip.volume_db = music ? -16 : sfx ? -6 : 0;
    clip.fade_in = music ? 0.5 : 0;
    clip.fade_out = music ? 1.0 : 0;
    clip.duck = music;
    clip.sfx = sfx;
    lists::List<MusicClip> out = clips;
    out.push_back(std::move(clip));
    return out;
}

std::optional<lists::List<MusicClip>> split_clip(lists::List<MusicClip>&& clips, std::string_view id,
                                                 std::string second_id, double time) {
    // Music splits at the microsecond, off the frame grid.
    return timed::split(std::move(clips), id, std::move(second_id), time, 0);
}

std::optional<lists::List<MusicClip>> split_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                 std::string second_id, double time) {
    lists::List<MusicClip> copy = clips;
    return split_clip(std::move(copy), id, std::move(second_id), time);
}

std::optional<lists::List<MusicClip>> move_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                std::optional<std::uint64_t> wanted_lane, double start,
                                                double latest_end) {
    return timed::move(clips, id, wanted_lane, start, latest_end);
}

std::optional<lists::List<MusicClip>> copy_clip(const lists::List<MusicClip>& clips, std::string_view id,
                                                std::optional<std::uint64_t> wanted_lane, std::string copy_id,
                                                double start, double latest_end) {
    return timed::copy(clips, id, wanted_lane, std::move(copy_id), start, latest_end);
}

std::optional<lists::List<MusicClip>> trim_clip(const lists::List<MusicClip>& clips, std::string_view id, Edge edge,
                                                double time, double latest_end) {
    return timed::trim(clips, id, edge, time, latest_end);
}

lists::List<MusicClip> remove_clip(const lists::List<MusicClip>& clips, std::string_view id) {
    return timed::remove(clips, id);
}

}  // namespace kavro_core::edits::music

namespace kavro_core::edits::timed::detail {

using kavro_core::music::MusicClip;

template <>
struct Rules<MusicClip> {
    static constexpr std::size_t MOST = music::MAX_CLIPS;
    // Clips this close count as touching when a trim looks for its neighbours.
    static constexpr double NEIGHBOUR = 0.000001;
    static constexpr bool STAYS = false;
    static constexpr bool COMPACTS = false;

    // Either piece keeps at least this long, measured with the unrounded time; the pieces meet at the
    // microsecond.
    static std::optional<Cut> split_point(const MusicClip& clip, double time, double /*fps*/) {
        // Written so that a time that is not a number is refused as well.
        if (!edit_rules::sound_kept(time - clip.start) || !edit_rules::sound_kept(clip.end - time)) return std::nullopt;
        return Cut{json::round_us(time), time - clip.start};
    }

    // The first piece loses its fade-out, the second its fade-in, and its track plays on from where it was.
    static void divide(const MusicClip& clip, MusicClip& first, MusicClip& second, Cut cut) {
        second.offset = json::round_us(clip.offset + cut.into);
        second.fade_in = 0;
        first.fade_out = 0;
    }

    // Within 0 and `latest_end`, never past ten hours; a clip longer than that starts at 0.
    static std::optional<Span> moved_span(const MusicClip& clip, double start, double latest_end) {
        if (std::isnan(start)) return std::nullopt;
        const double length = clip.end - clip.start;
        latest_end = std::min(latest_end, kavro_core::music::MAX_CLIP_TIME);
        const double latest = std::max(latest_end - length, 0.0);
        const double s = json::round_us(std::max(0.0, std::min(start, latest)));
        return Span{s, json::round_us(length + s)};
    }

    static std::optional<std::uint64_t> lane_for(const lists::List<MusicClip>& clips, const MusicClip& clip,
                                                 std::optional<std::uint64_t> wanted, Span span) {
        return kavro_core::music::landing_lane(clips, wanted, clip.id, span.start, span.end);
    }

    static void copied(MusicClip&) {}

    static double floor_tenths(double x) { return std::max(std::floor(x * 10 + 0.000001) / 10, 0.0); }

    // Stopped by its sound, `latest_end` and ten hours, never under half a second; a moved start moves the
    // sound's offset with it, and the fades are shortened to fit.
    static std::optional<MusicClip> trimmed(const MusicClip& before, Edge edge, double time, double latest_end,
                                            Room room) {
        if (std::isnan(time)) return std::nullopt;
        MusicClip clip = before;
        latest_end = std::min(latest_end, kavro_core::music::MAX_CLIP_TIME);
        if (edge == Edge::End) {
            double e = std::min({time, room.latest, latest_end, clip.start + clip.track.duration - clip.offset});
            clip.end = json::round_us(std::max(e, clip.start + edit_rules::SHORTEST_SOUND));
        } else {
            double s = std::max({time, room.earliest, clip.start - clip.offset, 0.0});
            s = json::round_us(std::min(s, clip.end - edit_rules::SHORTEST_SOUND));
            clip.offset = json::round_us(clip.offset + (s - clip.start));
            clip.start = s;
        }
        const double length = clip.end - clip.start;
        clip.fade_in = std::min(clip.fade_in, floor_tenths(length));
        clip.fade_out = std::min(clip.fade_out, floor_tenths(length - clip.fade_in));
        return clip;
    }

    static lists::List<MusicClip> removed(lists::List<MusicClip> clips) { return clips; }
};

}  // namespace kavro_core::edits::timed::detail

namespace kavro_core::edits::timed {
KAVRO_TIMED_INSTANTIATE(kavro_core::music::MusicClip)
}  // namespace kavro_core::edits::timed

// Load-time cleaning of a project's "music" list.
#include "detail/music_read.h"
#include "kavro_core/edit_rules.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"

#include "kavro_core/kept_clips.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kavro_core::music {

using json::Value;

namespace {

constexpr std::size_t MAX_STORED = 100;  // elements looked at; later ones are left out unread, and counted
constexpr std::size_t MAX_ID_BYTES = 64;
using detail::TOLERANCE;
constexpr double MAX_WANTED_LANE = 99;

// The sound settings a cleaned clip carries; every other undeclared key is discarded.
constexpr std::array<std::string_view, 7> SOUND_KEYS = {"fx",  "voice", "voiceEnhance", "isolate",
                                                        "pan", "fill",  "duckDb"};

bool id_ok(std::string_view id) {
    return !id.empty() && id.size() <= MAX_ID_BYTES && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// The lane a stored clip asks for: the whole part of a number from 0 to 99; none when it can't be read.
std::optional<std::uint64_t> wanted_lane(const json::Object& o) {
    const auto lane = num_in(detail::member(o, "lane"), 0, MAX_WANTED_LANE);
    if (!lane) return std::nullopt;
    return static_cast<std::uint64_t>(std::floor(*lane));
}

// A finite number from 0 (-0 included) to `max`.
std::optional<double> time_in(const Value* v, double max) {
    if (v == nullptr) return std::nullopt;
    const auto x = json::as_number(*v);
    if (!x || !std::isfinite(*x) || !(*x >= 0) || *x > max) return std::nullopt;
    return x;
}

std::optional<std::vector<double>> non_empty_beats(const Value* v) {
    auto beats = sanitize_beats(v);
    if (beats && beats->empty()) return std::nullopt;
    return beats;
}

}  // namespace

namespace {

/// A "role" is absent, "reel" or "trailer"; false when it is something else.
bool read_clip_role(const json::Object& o, std::optional<std::string>& role) {
    if (detail::member(o, "role") == nullptr) return true;
    const auto text = json::str_of(o, "role");
    if (!text || (*text != "reel" && *text != "trailer")) return false;
    role = std::string(*text);
    return true;
}

/// The clip's end cut at its track's end and at the project's end; none when the project end leaves too little.
std::optional<double> clip_end_within(double start, double end, double offset, double track_length, double duration) {
    // A clip cut short by its track's end stays, however short it becomes; only the project end drops it. The track's
    // end worked out from three stored times misses the stored end by a rounding when the editor ended the clip there:
    // the stored end is then the same time, and is kept as stored, so that opening changes no digit of it.
    const double track_end = start + (track_length - offset);
    if (end > track_end + frame_grid::TIME_TOLERANCE) end = json::round_us(track_end);
    if (!(end <= duration + TOLERANCE)) {
        const double project_end = json::round_us(duration);
        if (!edit_rules::sound_kept(project_end - start)) return std::nullopt;  // also when the duration is NaN
        end = project_end;
    }
    return end;
}

/// The optional parts: volume keys, the off and effect flags, beats, marks and the sound keys kept as they are.
void read_clip_extras(const json::Object& o, MusicClip& clip) {
    using detail::member;
    clip.volume_keys = sanitize_volume_keys(member(o, "volumeKeys"));
    clip.off = json::flag_of(o, "off");
    clip.sfx = json::flag_of(o, "sfx");
    clip.beats = non_empty_beats(member(o, "beats"));
    if (const Value* every = member(o, "beatEvery"); every != nullptr && json::as_number(*every) == 2.0) {
        clip.beat_every = 2;
    }
    clip.marks = non_empty_beats(member(o, "marks"));
    for (const auto& kv : o) {
        if (std::find(SOUND_KEYS.begin(), SOUND_KEYS.end(), std::string_view(kv.key())) != SOUND_KEYS.end()) {
            clip.extra.emplace(kv.key(), kv.value());
        }
    }
}

}  // namespace

std::optional<MusicClip> clip_of(const Value& element, double duration) {
    if (!element.is_object()) return std::nullopt;
    const json::Object& o = element.get_object();
    using detail::member;

    const auto id = json::str_of(o, "id");
    if (!id || !id_ok(*id)) return std::nullopt;
    const Value* track_value = member(o, "track");
    if (track_value == nullptr) return std::nullopt;
    auto track = track_of(*track_value);
    if (!track) return std::nullopt;
    const double track_length = track->duration;

    auto start = num_in(member(o, "start"), -MAX_CLIP_TIME, MAX_CLIP_TIME);
    // An end past the latest a clip may reach is cut at the project's end below, as any end past it is; an offset
    // past the track's end is taken as late as leaves the clip its length of the track (from the track's start when
    // it is longer), so that only the damaged value changes.
    auto end = time_in(member(o, "end"), std::numeric_limits<double>::max());
    if (end && *end > MAX_CLIP_TIME) end = MAX_CLIP_TIME;
    auto offset = time_in(member(o, "offset"), std::numeric_limits<double>::max());
    if (offset && *offset > track_length && start && end && *end > *start) {
        offset = json::round_us(std::max(0.0, track_length - *end + *start));
    }
    if (start && offset && *start < 0) {
        // Saved starting before the video: it starts with the video, its sound moving on as a trim of its start
        // moves it, so that what is heard at each moment stays.
        const double moved = json::round_us(*offset - *start);
        offset = moved <= track_length ? std::optional<double>(moved) : std::nullopt;
        start = 0.0;
    }
    const auto lane = wanted_lane(o);
    const auto volume_db = num_in(member(o, "volumeDb"), -60, 20);
    const auto fade_in = num_in(member(o, "fadeIn"), 0, 10);
    const auto fade_out = num_in(member(o, "fadeOut"), 0, 10);
    const Value* duck = member(o, "duck");
    if (!start || !end || !offset || !volume_db || !fade_in || !fade_out || duck == nullptr || !duck->is_bool()) {
        return std::nullopt;
    }
    std::optional<std::string> role;
    if (!read_clip_role(o, role)) return std::nullopt;
    if (!edit_rules::sound_kept(*end - *start)) return std::nullopt;
    const auto kept_end = clip_end_within(*start, *end, *offset, track_length, duration);
    if (!kept_end) return std::nullopt;

    MusicClip clip;
    clip.id = std::string(*id);
    clip.lane = lane.value_or(0);
    clip.start = *start;
    clip.end = *kept_end;
    clip.offset = *offset;
    clip.track = std::move(*track);
    clip.volume_db = *volume_db;
    clip.fade_in = *fade_in;
    clip.fade_out = *fade_out;
    clip.duck = duck->get_bool();
    clip.role = std::move(role);
    read_clip_extras(o, clip);
    return clip;
}

namespace {

// What reading the clip bounded of its stored times, beyond a start before the video (said on its own): a track
// length past the longest a track has, an offset past the track's end, an end past the project's or the track's.
void say_bounds(const json::Object& o, const MusicClip& clip, const std::string& name, kept_clips::Said& said) {
    const Value* track = detail::member(o, "track");
    const auto saved_length =
        track != nullptr && track->is_object() ? json::num_of(track->get_object(), "duration") : std::nullopt;
    if (saved_length && *saved_length != clip.track.duration) {
        said.changes.push_back(
            fmt::format("{} was saved with a length past 10 hours, so its length is taken as 10 hours.", name));
    }
    const auto saved_offset = json::num_of(o, "offset");
    const auto saved_start = json::num_of(o, "start");
    if (saved_offset && saved_start && *saved_start >= 0 && *saved_offset != clip.offset) {
        said.changes.push_back(fmt::format(
            "{} was saved playing from past its sound\u2019s end, so it now plays the last of its sound.", name));
    }
    const auto saved_end = json::num_of(o, "end");
    if (saved_end && !(std::abs(*saved_end - clip.end) <= frame_grid::TIME_TOLERANCE)) {
        said.changes.push_back(fmt::format("{} was saved ending past the video or its sound, so it now ends at {}.",
                                           name, format::format_timecode(clip.end)));
    }
}

}  // namespace

MusicCleaning sanitize_music_clips(const Value* music, double duration) {
    MusicCleaning out;
    if (music == nullptr || !music->is_array()) return out;
    const json::Array& stored = music->get_array();
    const std::size_t n = std::min(stored.size(), MAX_STORED);
    out.dropped = stored.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        auto clip = clip_of(stored[i], duration);
        const bool id_taken = clip && std::any_of(out.clips.begin(), out.clips.end(),
                                                  [&](const MusicClip& kept) { return kept.id == clip->id; });
        const json::Object* o = stored[i].if_object();
        const auto wanted = clip ? wanted_lane(*o) : std::nullopt;
        const auto lane = clip && !id_taken && out.clips.size() < MAX_MUSIC_CLIPS
                              ? landing_lane(out.clips, wanted, std::nullopt, clip->start, clip->end)
                              : std::nullopt;
        if (!lane) {
            ++out.dropped;
            out.said.leave_out(kept_clips::music_name(stored[i]));
            continue;
        }
        const std::string name = kept_clips::capital(kept_clips::music_name(stored[i]));
        const auto saved_start = json::num_of(*o, "start");
        if (saved_start && *saved_start < 0) {
            out.said.changes.push_back(
                fmt::format("{} was saved starting before the video, so it now starts with it.", name));
        }
        say_bounds(*o, *clip, name, out.said);
        if (!wanted) {
            out.said.changes.push_back(fmt::format(
                "{} was saved on a lane that can\u2019t be used, so it is on the lowest lane where it fits.", name));
        }
        clip->lane = *lane;
        out.clips.push_back(std::move(*clip));
    }
    // Every clip stays on the lane it was saved on, as the editor left it (a lane emptied by a delete stays empty).
    return out;
}

}  // namespace kavro_core::music

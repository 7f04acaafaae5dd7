// Load-time cleaning of a project's "music" list.
#include "detail/music_read.h"
#include "kavro_core/edit_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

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
    // A clip cut short by its track's end stays, however short it becomes; only the project end drops it.
    end = std::min(end, start + (track_length - offset));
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

    const auto start = time_in(member(o, "start"), MAX_CLIP_TIME);
    const auto end = time_in(member(o, "end"), MAX_CLIP_TIME);
    const auto offset = time_in(member(o, "offset"), track_length);
    const auto lane = num_in(member(o, "lane"), 0, MAX_WANTED_LANE);
    const auto volume_db = num_in(member(o, "volumeDb"), -60, 20);
    const auto fade_in = num_in(member(o, "fadeIn"), 0, 10);
    const auto fade_out = num_in(member(o, "fadeOut"), 0, 10);
    const Value* duck = member(o, "duck");
    if (!start || !end || !offset || !lane || !volume_db || !fade_in || !fade_out || duck == nullptr ||
        !duck->is_bool()) {
        return std::nullopt;
    }
    std::optional<std::string> role;
    if (!read_clip_role(o, role)) return std::nullopt;
    if (!edit_rules::sound_kept(*end - *start)) return std::nullopt;
    const auto kept_end = clip_end_within(*start, *end, *offset, track_length, duration);
    if (!kept_end) return std::nullopt;

    MusicClip clip;
    clip.id = std::string(*id);
    clip.lane = static_cast<std::uint64_t>(std::floor(*lane));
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
        if (!clip || id_taken || out.clips.size() >= MAX_MUSIC_CLIPS) {
            ++out.dropped;
            continue;
        }
        const auto lane = landing_lane(out.clips, clip->lane, std::nullopt, clip->start, clip->end);
        if (!lane) {
            ++out.dropped;
            continue;
        }
        clip->lane = *lane;
        out.clips.push_back(std::move(*clip));
    }
    out.clips = compact_lanes(std::move(out.clips));
    return out;
}

}  // namespace kavro_core::music

// Music on the timeline: the tracks clips play (`MusicTrack`, `MusicLicense`), music clips (`MusicClip`) with
// their volume keys, beats and marks, the four music lanes, and the load-time cleaning of a project's "music".
//
// Times: `start` and `end` of a clip are timeline seconds; its `offset`, beats, marks and volume key times are
// seconds of the track's own time, and track time x plays at timeline time `start` + (x - `offset`).
//
// Every text form of a record is its JSON value printed with `json::to_pretty`: `to_pretty(write_track(t))`.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/kept_clips.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::music {

// ---- Tracks and licences ----------------------------------------------------------------------

/// A track's Creative Commons licence. Keeps no other keys.
struct MusicLicense {
    std::string code;  ///< "by" or "cc0" in every accepted track
    std::string name;  ///< display name
    std::string url;   ///< address of the licence text

    bool operator==(const MusicLicense&) const = default;
};

/// The audio asset a music clip plays: a music file of the project folder or a sound of an outside service.
struct MusicTrack {
    std::string source;  ///< "file", "freesound", "wikimedia" or "jamendo" in every accepted track
    std::string url;     ///< for "file" a path relative to the project folder, else the https address of the audio
    std::string title;
    std::string author;
    std::optional<std::string> page;  ///< the web page presenting the track
    std::optional<MusicLicense> license;
    double duration = 0;  ///< seconds
    json::Kept extra;     ///< e.g. "from", the label naming where the track came from

    bool operator==(const MusicTrack&) const = default;
};

/// Reads a licence from an object ("code", "name", "url"; other keys dropped) or from an array of those three
/// texts. Anything else fails expecting "struct MusicLicense".
[[nodiscard]] json::Read<MusicLicense> read_license(const json::Value& v);
/// As `read_license`, from JSON text; a repeated member fails as a duplicate field, a fourth array element as
/// trailing characters.
[[nodiscard]] json::Read<MusicLicense> read_license_text(std::string_view text);
[[nodiscard]] json::Object write_license(const MusicLicense& license);

/// Strict read of a track: anything but an object fails expecting "struct MusicTrack".
[[nodiscard]] json::Read<MusicTrack> read_track(json::Value&& v);
/// As `read_track`, from JSON text; a declared member given twice fails as a duplicate field.
[[nodiscard]] json::Read<MusicTrack> read_track_text(std::string_view text);
/// The seven declared keys in fixed order ("page" and "license" null when absent), then the kept keys.
[[nodiscard]] json::Object write_track(const MusicTrack& track);

/// The track when `v` is an acceptable track (allowed address, licence, page, origin, texts and a duration above 0
/// seconds; one past 36000 is taken as 36000), else none. Reads a copy: `v` is left unchanged.
[[nodiscard]] std::optional<MusicTrack> track_of(const json::Value& v);

/// "aud-{hex}" of a track object whose "url" is "media/music-{hex}.{ext}" (a sound file imported into the
/// project); none for other tracks.
[[nodiscard]] std::optional<std::string> audio_id_of(const json::Object& track);

/// Whether the track is a voice recorded in the editor: it carries "recording" among its kept keys, or it is a
/// sound file kept in the project ("media/music-…") titled "Voiceover …".
[[nodiscard]] bool is_voice_recording(const MusicTrack& track);

/// The kept key of a track whose file was found to hold speech when it was imported.
inline constexpr std::string_view SPEECH_KEY = "speech";

/// Whether the track is a voice: a voice recording (`is_voice_recording`), or a file found to hold speech (its
/// `SPEECH_KEY` is true). A voice is added with a voice's defaults and is not lowered under the voice.
[[nodiscard]] bool is_voice(const MusicTrack& track);

/// Whether `url` is an allowed address for the music source word `source` (compared exactly).
[[nodiscard]] bool music_url_ok(std::string_view source, std::string_view url);

/// True when `v` is present, a JSON text, and at most `max_chars` characters (Unicode scalar values) long.
[[nodiscard]] bool text(const json::Value* v, std::size_t max_chars);

/// The number `v` holds when it is present, a JSON number, finite and within [lo, hi]; else none.
[[nodiscard]] std::optional<double> num_in(const json::Value* v, double lo, double hi);

// ---- Volume keys, beats and marks -------------------------------------------------------------

/// One volume keyframe of a music clip.
struct VolumeKey {
    double t = 0;   ///< track time, seconds
    double db = 0;  ///< the clip's gain at that time

    bool operator==(const VolumeKey&) const = default;
};

/// Reads {"t": …, "db": …} (either order, other keys ignored) or [t, db]. Anything else fails expecting
/// "struct VolumeKey".
[[nodiscard]] json::Read<VolumeKey> read_volume_key(const json::Value& v);
[[nodiscard]] json::Read<VolumeKey> read_volume_key_text(std::string_view text);
[[nodiscard]] json::Object write_volume_key(const VolumeKey& key);
[[nodiscard]] json::Array write_volume_keys(const std::vector<VolumeKey>& keys);
/// A missing list is written as null.
[[nodiscard]] json::Value write_optional_volume_keys(const std::optional<std::vector<VolumeKey>>& keys);

/// Cleans a clip's stored "volumeKeys" (`v` null when absent): 1 to 50 keys, t ascending and rounded to the
/// microsecond, each at least 1/60 s after the one before, db clamped to -60 … 20 and rounded to 0.1 dB.
/// None when the value is not an array or yields no usable key.
[[nodiscard]] std::optional<std::vector<VolumeKey>> sanitize_volume_keys(const json::Value* v);

/// Cleans a clip's stored "beats" or "marks" (`v` null when absent): the finite numbers >= 0, ascending,
/// without repeats, the first 4000. None when the value is not an array; possibly empty otherwise.
[[nodiscard]] std::optional<std::vector<double>> sanitize_beats(const json::Value* v);

// ---- Music clips ------------------------------------------------------------------------------

/// A span of a music or sound file on one of the four music lanes.
struct MusicClip {
    std::string id;
    std::uint64_t lane = 0;  ///< 0 to 3
    double start = 0;        ///< timeline seconds
    double end = 0;          ///< timeline seconds
    double offset = 0;       ///< track time that plays at `start`
    MusicTrack track;
    double volume_db = 0;                               ///< "volumeDb", -60 to 20
    double fade_in = 0;                                 ///< "fadeIn", seconds, 0 to 10
    double fade_out = 0;                                ///< "fadeOut", seconds, 0 to 10
    bool duck = false;                                  ///< lowered while speech plays
    std::optional<std::string> role;                    ///< "reel" or "trailer"; none for an ordinary clip
    std::optional<std::vector<VolumeKey>> volume_keys;  ///< "volumeKeys"
    bool off = false;
    bool sfx = false;                          ///< a sound effect, not music
    std::optional<std::vector<double>> beats;  ///< detected beat times, track time
    std::optional<std::uint8_t> beat_every;    ///< "beatEvery": 2 counts every second beat only
    std::optional<std::vector<double>> marks;  ///< beat marks set by hand, track time
    json::Kept extra;

    bool operator==(const MusicClip&) const = default;
};

/// Strict read of one clip: nothing is clamped, sorted or checked against other clips. Anything but an object
/// fails expecting "struct MusicClip".
[[nodiscard]] json::Read<MusicClip> read_music_clip(json::Value&& v);
/// Strict read of a list of clips; fails on the first element that does not read.
[[nodiscard]] json::Read<lists::List<MusicClip>> read_music_clips(json::Value&& v);
/// As `read_music_clip` and `read_music_clips`, from JSON text: a declared member given twice fails as a
/// duplicate field.
[[nodiscard]] json::Read<MusicClip> read_music_clip_text(std::string_view text);
[[nodiscard]] json::Read<lists::List<MusicClip>> read_music_clips_text(std::string_view text);

/// The ten keys "id" … "duck", then "role", "volumeKeys", "off", "sfx", "beats", "beatEvery", "marks" when set,
/// then the kept keys.
[[nodiscard]] json::Object write_music_clip(const MusicClip& clip);
[[nodiscard]] json::Array write_music_clips(const lists::List<MusicClip>& clips);

/// The music list of an opened project, how many stored elements were left out, and what is said of them and of the
/// clips changed.
struct MusicCleaning {
    lists::List<MusicClip> clips;
    std::size_t dropped = 0;
    kept_clips::Said said;
};

/// Load-time cleaning of a project's "music": pass the stored value (null when the key is absent) and the
/// project duration in seconds. The result has at most 50 clips with unique ids on lanes 0 to 3 without overlap on
/// a lane, each clip within its track and the project. A clip keeps its stored lane where it is free, else (and
/// when the stored lane can't be read) takes the lowest free one; one saved starting before 0 starts at 0 with its
/// sound moved on by as much. Each such change is said. Never fails; a value that is not an array
/// gives an empty list and nothing dropped. Opening a project:
///     auto music = sanitize_music_clips(project.extra.if_contains("music"), project.duration);
/// and saving writes `write_music_clips(clips)` back under "music".
[[nodiscard]] MusicCleaning sanitize_music_clips(const json::Value* music, double duration);

/// One stored element of "music" as a clip on its wanted lane (0 to 99; 0 when the stored lane can't be read), with
/// a start before 0 moved to 0 (its offset moving on with it) and its end clamped to its track and to the project
/// `duration`; none when the element is refused. Used by `sanitize_music_clips`.
[[nodiscard]] std::optional<MusicClip> clip_of(const json::Value& element, double duration);

// ---- Lanes and timeline beats -----------------------------------------------------------------

/// The number of music lanes.
inline constexpr std::uint64_t MUSIC_LANES = 4;
/// Most clips an opened project keeps.
inline constexpr std::size_t MAX_MUSIC_CLIPS = 50;
/// Latest timeline time a kept clip may reach, in seconds.
inline constexpr double MAX_CLIP_TIME = model::LATEST_END;

/// The lane (0 to 3) on which the span [start, end] fits among `clips`: the wanted lane when below 4 and free,
/// else the lowest free lane; none when all four are taken. The clip with id `leave_out` does not block.
/// Clips that overlap the span by at most 1 µs do not block it.
[[nodiscard]] std::optional<std::uint64_t> landing_lane(const lists::List<MusicClip>& clips,
                                                        std::optional<std::uint64_t> wanted,
                                                        std::optional<std::string_view> leave_out, double start,
                                                        double end);

/// Renumbers the lanes in use densely from 0, keeping the order of the lanes and of the clips.
[[nodiscard]] lists::List<MusicClip> compact_lanes(lists::List<MusicClip> clips);

/// Moves lane `from` to position `to`; the lanes between close up behind it.
[[nodiscard]] lists::List<MusicClip> move_lane(const lists::List<MusicClip>& clips, std::uint64_t from,
                                               std::uint64_t to);

/// The gain in dB of keys `keys` (not empty, ascending) at track time `t`: flat before the first key and after the
/// last, linear between.
[[nodiscard]] double db_at(const std::vector<VolumeKey>& keys, double t);
/// Whether timeline time `at` lies on the clip, both ends included: where a volume key may be added, found or
/// removed. The one rule of the keyframe button, the music panel and the "volumeKey" command.
[[nodiscard]] bool on_clip(const MusicClip& clip, double at);
/// The clip with a volume key at timeline time `at` holding the gain the clip has there (its keys', else its
/// volume), in the cleaned form of the clip's keys (a key within 1/60 s of it gives way); none when `at` lies
/// outside the clip or its keys are full.
[[nodiscard]] std::optional<MusicClip> with_volume_key(const MusicClip& clip, double at);
/// The same key holding `db` (limited to -60 … 20 dB, rounded to a tenth) instead of the gain the clip has there.
[[nodiscard]] std::optional<MusicClip> with_volume_key_db(const MusicClip& clip, double at, double db);
/// The index of the clip's volume key at timeline time `at` (within 1/60 s of its track time); none when `at` lies
/// outside the clip or no key is there.
[[nodiscard]] std::optional<std::size_t> volume_key_at(const MusicClip& clip, double at);
/// The clip without its volume key `index`, with no list left once the last is gone; unchanged past the keys.
[[nodiscard]] MusicClip without_volume_key(const MusicClip& clip, std::size_t index);
/// The clip's gain in dB at timeline time `at` (held past its ends): its keys' there, else its volume.
[[nodiscard]] double volume_at(const MusicClip& clip, double at);

/// The options' per-lane volume list ("laneVolume") once music lane `lane` is deleted: its element at `lane` removed
/// (none when the list is shorter); none, for the key to go, when no element left is a number other than 0. A value
/// that is not a list is kept as it is.
[[nodiscard]] std::optional<json::Value> lane_volume_without(const json::Value& lane_volume, std::uint64_t lane);

/// The volume in dB of music lane `lane` from the options' "laneVolume" value (null when absent): its element at
/// `lane` when that is a finite number (limited to -60 … 20), else 0.
[[nodiscard]] double lane_volume_db(const json::Value* lane_volume, std::uint64_t lane);
/// The "laneVolume" list once lane `lane` plays at `db`: as many entries as the current list or lane + 1, at most
/// four, each limited to -60 … 20 and rounded to 0.1 dB (entries that are no finite number count as 0); none, for
/// the key to go, when every entry is 0. A lane of 4 or more is not written.
[[nodiscard]] std::optional<json::Value> with_lane_volume(const json::Value* lane_volume, std::uint64_t lane,
                                                          double db);

/// The timeline times (seconds, rounded to the microsecond) of the clip's counted beats and its marks that fall
/// within the clip, ascending, without repeats.
[[nodiscard]] std::vector<double> shown_beats(const MusicClip& clip);

/// The ducking depth in dB from the kept "duckDb": a whole number from 3 to 30, or 0 when not a finite number.
[[nodiscard]] double duck_db_of(const MusicClip& clip);
/// The ducking depth a clip uses: `duck_db_of`, or `DEFAULT_DUCK_DB` when none is kept.
inline constexpr double DEFAULT_DUCK_DB = 10;
[[nodiscard]] double duck_depth(const MusicClip& clip);
/// Keeps `db` as the clip's "duckDb"; the default depth removes the key, a value that is not finite is kept as null.
void set_duck_db(MusicClip& clip, double db);

}  // namespace kavro_core::music

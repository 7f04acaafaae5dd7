// Edits of music and sound clips.
//
// An operation given a list it may take over (`std::move(list)`) takes it only when it returns a changed list;
// when it refuses, the list is left as it was. Given a list to keep, it works on a copy.
#pragma once

#include "kavro_core/edits/timed.h"
#include "kavro_core/music.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::edits::music {

/// Splits the first clip with `id` at `time`, the second piece taking `second_id`. The pieces meet at `time`
/// rounded to the microsecond; the first keeps the id and loses its fade-out, the second loses its fade-in and
/// its track offset moves on by the time played before the split. Nothing when no clip has the id, either piece
/// would be shorter than 0.499999 s (measured with the unrounded time), or the list is full (50 clips).
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> split_clip(
    lists::List<kavro_core::music::MusicClip>&& clips, std::string_view id, std::string second_id, double time);
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> split_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id, std::string second_id, double time);

/// Most clips a list holds.
inline constexpr std::size_t MAX_CLIPS = kavro_core::music::MAX_MUSIC_CLIPS;

/// How a fetched or imported sound is added: as music, as a sound effect or as a recorded voice.
enum class AddKind : std::uint8_t { Music = 0, SoundEffect = 1, Voice = 2 };

/// How a sound of the project is added when the caller does not say: a voice (`is_voice`: a voice recording, or a
/// file found to hold speech) as a voice, anything else as music.
[[nodiscard]] AddKind add_kind_of(const kavro_core::music::MusicTrack& track);

/// What a clip of the project is: a sound effect when it is one, else what its track is added as (`add_kind_of`).
[[nodiscard]] AddKind kind_of(const kavro_core::music::MusicClip& clip);

/// A new clip id: "music-" followed by a new short id.
[[nodiscard]] std::string new_music_id();

/// The list with a clip of `track` appended over [start, end] (start at least 0, end no later than the track
/// allows or ten hours) on the lane `landing_lane` finds, with the defaults of its kind: music at -16 dB with fades of
/// 0.5 s and 1 s and ducking, a sound effect at -6 dB without. None for a full list, a clip under half a second or no
/// free lane.
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> add_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, const kavro_core::music::MusicTrack& track,
    std::optional<std::uint64_t> wanted_lane, AddKind kind, std::string id, double start, double end);

/// The clip `id` moved to `start` (kept within 0 and `latest_end`, never past ten hours; a clip longer than that
/// starts at 0) on the
/// lane `landing_lane` finds; its place in the list stays. None for an unknown id or no free lane.
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> move_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id,
    std::optional<std::uint64_t> wanted_lane, double start, double latest_end);

/// A copy of the clip `id` taking `copy_id`, appended and placed as `move_clip` places it; the original still
/// blocks its lane. None for an unknown id, a full list or no free lane.
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> copy_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id,
    std::optional<std::uint64_t> wanted_lane, std::string copy_id, double start, double latest_end);

/// Which edge a trim moves.
using Edge = timed::Edge;

/// The clip `id` with one edge at `time`, stopped by its lane neighbours, its sound, `latest_end` and ten hours, and
/// never
/// under half a second; a moved start moves the sound's offset with it. Fades are shortened to fit. None for an
/// unknown id.
[[nodiscard]] std::optional<lists::List<kavro_core::music::MusicClip>> trim_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id, Edge edge, double time,
    double latest_end);

/// The list without the clips of `id`.
[[nodiscard]] lists::List<kavro_core::music::MusicClip> remove_clip(
    const lists::List<kavro_core::music::MusicClip>& clips, std::string_view id);

}  // namespace kavro_core::edits::music

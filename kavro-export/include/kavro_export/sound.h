// The project's soundtrack mixed down to float channels: voiceover, clip sound and music with chosen timeline
// rows left out; the stems (voiceover, clips, music) and the 16 kHz mono speech track built on it.
//
// Callers: the export job (48 kHz, nothing muted), the stems of an export, the player's preview remix and the
// caption transcription (16 kHz speech track). Runs on the caller's thread; several calls may run at once.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/keyframes.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_export/sound_cache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kavro_export::sound {

using kavro_core::timeline::scene::TrackId;
using kavro_core::timeline::scene::TrackSet;

/// The whole soundtrack at `rate` Hz with the rows in `muted` left out: one float list per channel (mono unless
/// something needs two), each round(max(duration, 0) × rate) samples long. Never fails: a missing or unreadable
/// source is left out.
[[nodiscard]] Channels soundtrack_muted(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                        const TrackSet& muted);

/// What a range mix did: the clips it prepared and the sample frames of their prepared sound.
struct MixWork {
    std::size_t clips = 0;
    std::size_t samples = 0;
};

/// Samples [from, from + count) of `soundtrack_muted(doc, rate, muted)` (silence past its end), with its channel
/// count, made from the clips that sound there and the heard sound their ducking listens to around it: the work
/// and the memory follow the range, not the project. Long ranges are mixed a slice at a time; a clip is prepared
/// once while it sounds. The samples equal the whole mix's, but for the ducking of music under heard sound, whose
/// detection looks `HEARD_LEAD` seconds around each slice (a difference far below what is heard). `work`, when
/// given, adds up what was prepared.
[[nodiscard]] Channels soundtrack_range(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                        const TrackSet& muted, std::size_t from, std::size_t count,
                                        MixWork* work = nullptr);

/// The channel count (1 or 2) `soundtrack_range` gives with these rows left out, when the clips' files tell it without
/// mixing anything; none when the project's voiceover is played, whose channels show only once it is decoded. Lets
/// an export set up its sound stream while the mix is still being made.
[[nodiscard]] std::optional<std::size_t> soundtrack_channels(const kavro_core::editor_doc::EditorDoc& doc,
                                                             std::uint32_t rate, const TrackSet& muted);

/// The name `missing_sounds` gives the project's voiceover.
inline constexpr std::string_view VOICEOVER = "the voiceover";
/// The sounds the mix of `doc` (with the rows in `muted` left out) would play and cannot find on this computer, so
/// leaves out, in the order met, each once: `VOICEOVER` when the project's voice is played and "voiceover.wav" is
/// not in its folder, then each playing music clip of an own file ("file" source) that is not in the project, by its
/// title in quotes (“Music” for none). Looks at the disk.
[[nodiscard]] std::vector<std::string> missing_sounds(const kavro_core::editor_doc::EditorDoc& doc,
                                                      const TrackSet& muted);

/// The part of `doc` the soundtrack is mixed from (folder, kind, duration, options' "voiceAudio" and "laneVolume",
/// the cuts, layers, music clips and timed words), with its lists shared: what a remix job keeps, so that asking
/// for a remix after an edit copies no script, words or other document parts the mix never reads.
[[nodiscard]] kavro_core::editor_doc::EditorDoc mix_part(const kavro_core::editor_doc::EditorDoc& doc);

/// One key of a clip's volume or pan curve: (timeline time, value, ease code 0 to 3).
using PropKey = std::tuple<double, double, std::uint8_t>;

/// The keys under "keys".`name` of a clip's kept keys, with finite "t" and "v", time = clip start + "t", ease
/// "in" 1, "out" 2, "inOut" 3, else 0, sorted stably by time.
[[nodiscard]] std::vector<PropKey> prop_keys(const kavro_core::json::Object& extra, std::string_view name,
                                             double clip_start);
/// The same from a clip's keyframes read once.
[[nodiscard]] std::vector<PropKey> prop_keys(const kavro_core::keyframes::ClipKeys& keys, std::string_view name,
                                             double clip_start);

/// One stem: its name and channels.
using Stem = std::pair<std::string, Channels>;
/// "Voiceover", "Clips" and "Music", always all three, in that order; the rows in `muted` are silent in each.
[[nodiscard]] std::vector<Stem> stems(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                      const TrackSet& muted = {});
/// The stems' samples [from, from + count), each mixed as `soundtrack_range` mixes.
[[nodiscard]] std::vector<Stem> stems(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                      const TrackSet& muted, std::size_t from, std::size_t count);

/// The document the speech track is mixed from: music reduced to the user's own sound files that are not
/// sound effects.
[[nodiscard]] kavro_core::editor_doc::EditorDoc speech_doc(const kavro_core::editor_doc::EditorDoc& doc);

/// Mono samples at 16 kHz and the project duration in seconds.
struct SpeechTrack {
    std::vector<float> samples;
    double seconds = 0;
};
[[nodiscard]] SpeechTrack speech_track(const kavro_core::editor_doc::EditorDoc& doc);
/// Channels folded to mono at 16 kHz by averaging.
[[nodiscard]] std::vector<float> speech_samples(const Channels& channels, std::uint32_t rate);
/// A 16-bit mono 16 kHz WAV file of the samples.
[[nodiscard]] std::string speech_wav(const std::vector<float>& samples);
/// What transcribing `seconds` of speech costs: "less than 1 cent", "about 5 cents", "about $0.37".
[[nodiscard]] std::string scribe_cost(double seconds);

}  // namespace kavro_export::sound

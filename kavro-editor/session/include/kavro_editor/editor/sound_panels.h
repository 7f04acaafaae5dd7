#pragma once
// How a video cut or layer sounds: its "sound" object (volume, pan, fill channel, sound track, chain, noise
// reduction, voice enhancement) read and written with one rule for every caller. Each setter is one undoable step
// of the session's edit transaction; a dragged control passes a merge key so that the drag is one step. The
// soundtrack premix follows on its own: the transaction tells the screen that what the mix reads changed.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/clip_sound.h"
#include "kavro_core/json.h"
#include "kavro_core/sound/chain.h"
#include "kavro_core/sound/voice_audio.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keyframes.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor {
class SessionClips;
}

namespace kavro_editor::editor::sound_panels {

using kavro_core::clip_sound::ClipSound;
using Target = details::Target;

/// Which input channel plays on both sides.
enum class Fill : std::uint8_t { Left = 0, Right = 1, None = 2 };

/// Strengths a switch starts with when turned on.
inline constexpr double DENOISE_START = 60;
inline constexpr double ENHANCE_START = 70;

/// The clip's new "sound" object: "volumeDb" (clamped to -60..20, an integer when whole) first, then the chain
/// members of `now` in their stored order.
[[nodiscard]] kavro_core::json::Object sound_value(const ClipSound& now, double volume_db);

/// Puts `sound` into a clip's kept values: always removes "soundOff"; with a sound object sets "sound" in place;
/// without one removes "sound", the volume keys, and "keys" when that is left empty.
void with_clip_sound(kavro_core::json::Object& extra, const std::optional<kavro_core::json::Object>& sound);

/// The merge prefix of a target: "clip-sound-cut-{index}" or "clip-sound-{layer id}".
[[nodiscard]] std::string merge_prefix(const Target& target);

/// The display name of a chain step key ("hall" → "Big hall"); "Sound effect" for a key not known.
[[nodiscard]] std::string_view kind_name(std::string_view key);

/// The target's sound settings: none unless it is a video cut or video layer with a valid "sound" object.
[[nodiscard]] std::optional<ClipSound> sound_now(const SessionClips& session, const Target& target);

/// Whether the target is a video cut or video layer (the clips that have a sound page).
[[nodiscard]] bool is_video(const SessionClips& session, const Target& target);

/// The sound-track labels of media files by path, each file probed once while the editor is open.
using SoundTrackCache = std::map<std::string, std::vector<std::string>, std::less<>>;

/// The labels of the sound tracks of the target's media file: empty for a clip that is not video or whose file is
/// not on this computer. A file is probed on its first look only; later looks read `cache`.
[[nodiscard]] std::vector<std::string> sound_tracks_of(const SessionClips& session, const Target& target,
                                                       SoundTrackCache& cache);

/// Sets (or, with none, clears) the target's sound object as one step `label`; false when nothing changed.
bool set_sound(SessionClips& session, const Target& target, std::string_view label, std::optional<std::string_view> key,
               const std::optional<kavro_core::json::Object>& sound);

/// The volume at the playhead (a key where the volume is keyed): "Clip sound volume", merge key "clip-volume".
bool set_clip_volume(SessionClips& session, const Target& target, double volume_db);
/// Pan -100 (left) .. 100 (right), rounded, halves away from zero; 0 removes it: "Pan". Keyed pan writes a key
/// at the playhead ("clip-pan").
bool set_clip_pan(SessionClips& session, const Target& target, double pan);
/// "Fill channel"; false when the stored side is already the one asked for.
bool set_clip_fill(SessionClips& session, const Target& target, Fill fill);
/// The sound track (0 the first) the clip plays: "Sound track {n}".
bool set_clip_track(SessionClips& session, const Target& target, std::uint64_t track);
/// Noise reduction: "Reduce noise on", "Reduce noise strength" (merged while dragged) or "Reduce noise off".
bool set_clip_denoise(SessionClips& session, const Target& target, bool on, double strength);
/// Voice enhancement, strength 1..100: "Enhance voice on", "Enhance voice strength" or "Enhance voice off".
bool set_clip_enhance(SessionClips& session, const Target& target, bool on, double strength);
/// Writes the chain as one step `label`; `word` merges a dragged control of the chain into one step.
bool set_clip_chain(SessionClips& session, const Target& target, const kavro_core::sound::chain::Chain& chain,
                    std::string_view label, std::optional<std::string_view> word);
/// Switches the clip's own sound off (parked as "soundOff": "Clip sound off") or on again from what was parked
/// ("Clip sound on"). A clip with nothing parked is turned on at 0 dB when its file has sound; otherwise "This
/// clip has no sound." is said. True when the sound ends up as asked.
bool turn_clip_sound(SessionClips& session, const Target& target, bool on);

/// Adds a volume key at the playhead to music clip `music_id`, holding the gain the clip has there, as the step
/// "Volume key on a music clip". Refused with a sentence when the playhead is off the clip or its keys are full.
[[nodiscard]] commands::Result add_music_volume_key(SessionClips& session, std::string_view music_id);
/// What the keyframe button of music clip `music_id`'s volume shows: `on` while the playhead is on the clip
/// (`kavro_core::music::on_clip`), `state` 2 on a key there, 1 while the clip has keys, else 0, and `times` its keys.
/// All zero when no clip has the id.
[[nodiscard]] keyframes::GroupState music_volume_key_state(const SessionClips& session, std::string_view music_id);
/// The keyframe button of a music clip's volume: removes the volume key at the playhead ("Removed a volume key"), or
/// adds one holding the gain the clip has there ("Added a volume key"). Refused with a sentence when the playhead is
/// off the clip or its keys are full.
[[nodiscard]] commands::Result toggle_music_volume_key(SessionClips& session, std::string_view music_id);
/// The volume of music clip `id` set to `db`: a clip with volume keys takes it as its key at the playhead (added
/// there when none is), as a keyed value does; one without keys, or with the playhead off it, as its volume. One
/// step "Music volume", merged while dragged.
bool set_music_volume(SessionClips& session, std::string_view id, double db);

// ---- Music clips, the voiceover and the music lanes ----

using kavro_core::sound::voice_audio::VoiceAudio;

/// Pan of music clip `id`, -100 .. 100 rounded (halves away from zero); 0 removes it: "Pan", merged while dragged.
bool set_music_pan(SessionClips& session, std::string_view id, double pan);
/// "Fill channel" of music clip `id`.
bool set_music_fill(SessionClips& session, std::string_view id, Fill fill);
/// Voice enhancement of music clip `id` at `strength` (1 .. 100): "Enhance voice", merged while dragged; none turns
/// it off: "Enhance voice off".
bool set_music_enhance(SessionClips& session, std::string_view id, std::optional<double> strength);
/// Writes the chain of music clip `id` as one step `label`; `word` merges a dragged control of the chain.
bool set_music_chain(SessionClips& session, std::string_view id, const kavro_core::sound::chain::Chain& chain,
                     std::string_view label, std::optional<std::string_view> word);

/// The voiceover's stored settings; none when absent, unreadable or all at rest.
[[nodiscard]] std::optional<VoiceAudio> voice_now(const SessionClips& session);
/// How many steps stored with the voiceover's chain it does not play (`kavro_core::sound::chain::left_out`).
[[nodiscard]] std::size_t voice_left_out(const SessionClips& session);
/// Stores the voiceover's settings (cleaned as read back; settings at rest, or none, remove them) as step `label`.
bool edit_voice(SessionClips& session, std::string_view label, const std::optional<VoiceAudio>& settings,
                std::optional<std::string_view> key);

/// The volume of music lane `lane` (0 the first) in dB.
[[nodiscard]] double lane_volume(const SessionClips& session, std::uint64_t lane);
/// Sets the volume of music lane `lane`: "Volume of sound track {lane + 1}", merged while dragged.
bool set_lane_volume(SessionClips& session, std::uint64_t lane, double db);

}  // namespace kavro_editor::editor::sound_panels

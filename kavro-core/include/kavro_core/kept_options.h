// The values a project's options keep as they are stored, beside the ones the model reads: the main caption track's
// settings ("captions"), the language tracks ("captionLanguages"), the voiceover's sound settings ("voiceAudio")
// and the music lanes' volumes ("laneVolume"). An edit's undo step keeps copies of all four; the mix reads the last
// two.
#pragma once

#include "kavro_core/caption_runs.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/sound/voice_audio.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_core::kept_options {

inline constexpr std::string_view CAPTIONS = "captions";
inline constexpr std::string_view CAPTION_LANGUAGES = "captionLanguages";
inline constexpr std::string_view VOICE_AUDIO = "voiceAudio";
inline constexpr std::string_view LANE_VOLUME = "laneVolume";

/// One of the four values, held as shared immutable storage: the snapshots of an edit, its working copy and the undo
/// steps share one tree (a caption track's settings hold tens of thousands of words) until a change writes a new one.
using Value = std::optional<json::Shared<json::Value>>;

/// The main caption track's settings, held with their word lists in runs shared the same way.
using CaptionsValue = std::optional<caption_runs::Captions>;

/// Copies of the four values; each is absent exactly when its key is. Values holding one tree are equal at once;
/// others compare as JSON (any key order; 1 and 1.0 differ).
struct Values {
    CaptionsValue captions;
    Value caption_languages;
    Value voice_audio;
    Value lane_volume;
    bool operator==(const Values&) const = default;
};

/// The four values the options hold.
[[nodiscard]] Values values_of(const model::Options& options);
/// Writes the four values back in the order above: a value replaces the kept one in its place (a new key is
/// added last), an absent one removes its key; the captions are kept in runs (`model::held_captions`). A tree no other
/// holder shares is moved in, not copied; none of the values replaced is copied either. Gives back those the options
/// alone held, for the caller to free where it likes (freeing a long caption track's words takes milliseconds).
[[nodiscard]] Values put_values(model::Options& options, Values&& values);
/// Whether the two values the mix is made from differ from the ones the options hold.
[[nodiscard]] bool sound_differs(const Values& values, const model::Options& options);
/// Copies the two values the mix is made from (those present) into `to`.
void copy_sound(const model::Options& from, model::Options& to);

/// "voiceAudio" and "laneVolume" as stored, of any type; null when absent.
[[nodiscard]] const json::Value* stored_voice_audio(const model::Options& options);
[[nodiscard]] const json::Value* stored_lane_volume(const model::Options& options);

/// The voiceover's settings; none when absent, not an object or holding nothing but defaults.
[[nodiscard]] std::optional<sound::voice_audio::VoiceAudio> voice_audio_of(const model::Options& options);
/// How many of the voiceover's sound steps are left out of its chain (0 when its settings are not an object).
[[nodiscard]] std::size_t voice_left_out(const model::Options& options);
/// The volume in dB of music lane `lane`, as `music::lane_volume_db` reads it from "laneVolume".
[[nodiscard]] double lane_volume_db(const model::Options& options, std::uint64_t lane);

}  // namespace kavro_core::kept_options

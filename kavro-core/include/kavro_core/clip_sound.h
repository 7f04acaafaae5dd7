// A clip's sound treatment, kept under its "sound" key, or under "soundOff" while switched off.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro_core::clip_sound {

inline constexpr double MIN_VOLUME_DB = -60;
inline constexpr double MAX_VOLUME_DB = 20;

/// The members of a stored treatment that make up its chain; every other member is left out.
inline constexpr std::array<std::string_view, 8> CHAIN_KEYS = {"fx",    "pan",     "fill",    "voice",
                                                               "track", "denoise", "isolate", "voiceEnhance"};

/// A clip's sound treatment as read; owns copies of what it read.
struct ClipSound {
    json::Object chain;    ///< the stored members named in `CHAIN_KEYS`, in stored order, values unchanged
    double volume_db = 0;  ///< within MIN_VOLUME_DB to MAX_VOLUME_DB, both included

    bool operator==(const ClipSound&) const = default;
};

/// The treatment under "sound" of a clip's kept keys; none when absent, not an object, or without a numeric
/// "volumeDb" within -60 to 20 dB. A none also means the stored treatment is not valid.
[[nodiscard]] std::optional<ClipSound> clip_sound_of(const json::Kept& extra);

/// The same for the treatment kept aside under "soundOff".
[[nodiscard]] std::optional<ClipSound> clip_sound_off_of(const json::Kept& extra);

/// The strengths of a chain's noise removal ("denoise") and voice enhancing ("voiceEnhance") switches as the
/// sound page shows them: a member {"strength": n} with a finite n, clamped to 0..100 and rounded (0 included);
/// none when the member is not such an object.
struct SwitchStrengths {
    std::optional<double> denoise;
    std::optional<double> voice_enhance;
    bool operator==(const SwitchStrengths&) const = default;
};
[[nodiscard]] SwitchStrengths switch_strengths_of(const json::Object& chain);

/// The chain's "pan" as stored, of any form; null when it has none. A separated sound keeps it as it was.
[[nodiscard]] const json::Value* stored_pan(const json::Object& chain);

/// Sets the clip's treatment: "sound" is `sound` and any treatment kept aside ("soundOff") goes. With none, the
/// sound goes too and so do the clip's volume keys (its keyframes object with it when nothing else is left in it).
void put_sound(json::Object& extra, const std::optional<json::Object>& sound);
/// Keeps the clip's "sound" aside as "soundOff" (the last kept key taking its place); nothing when it has none.
void park_sound(json::Object& extra);

/// A volume nudged by `step_db`: the sum kept within MIN_VOLUME_DB to MAX_VOLUME_DB, to one decimal, halves away
/// from zero.
[[nodiscard]] double nudged_volume(double volume_db, double step_db);
/// Nudges the "volumeDb" of the clip's kept "sound" object by `step_db` (`nudged_volume`; a volume that is not a
/// number counts as 0 dB and is written). Nothing when the clip keeps no treatment object, or when the volume
/// would not change.
void nudge_volume(json::Kept& extra, double step_db);

/// Which part of a sound the mix takes: all of it, or the voice or the background separated from it.
enum class Isolate : std::uint8_t { None, Voice, Background };

/// How a sound settings object (a clip's chain, or a music clip's own keys) places and sources its sound, every
/// member read once with its rule.
struct SoundSettings {
    double pan = 0;                       ///< "pan" percent over 100, clamped to -1..1; 0 unless a finite number
    std::uint8_t fill = 2;                ///< "fill": 0 "left", 1 "right", 2 anything else
    std::optional<std::uint64_t> track;   ///< "track": the source's audio stream when a whole number 0..63
    Isolate isolate = Isolate::None;      ///< "isolate": "voice" or "background"
    std::optional<double> denoise;        ///< "denoise" strength 1..100 (none when absent or 0)
    std::optional<double> voice_enhance;  ///< "voiceEnhance" strength 1..100 (none when absent or 0)
    bool operator==(const SoundSettings&) const = default;
};

/// Reads the settings of a sound settings object; never fails.
[[nodiscard]] SoundSettings sound_settings_of(const json::Object& settings);

}  // namespace kavro_core::clip_sound

// A clip's sound treatment, kept under its "sound" key, or under "soundOff" while switched off.
#pragma once

#include "kavro_core/json.h"

#include <array>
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

}  // namespace kavro_core::clip_sound

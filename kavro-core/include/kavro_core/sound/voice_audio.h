// The voiceover's sound settings ("voiceAudio"): volume, fades, loudness normalisation, noise removal, voice
// enhancement and its own sound chain.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/sound/chain.h"

#include <optional>

namespace kavro_core::sound::voice_audio {

struct VoiceAudio {
    std::optional<voice_fx::VoiceKind> voice;  ///< the older single voice effect
    double voice_strength = 0;                 ///< 0 to 100; 0 without a voice effect
    std::optional<chain::Chain> fx;            ///< present only with at least one step
    std::optional<double> voice_enhance;       ///< strength 1 to 100; absent means off
    std::optional<double> denoise;             ///< strength 0 to 100; absent means off
    double volume_db = 0;                      ///< -60 to 20 on a 0.1 grid
    double fade_in = 0;                        ///< seconds, 0 to 10 on a 0.1 grid
    double fade_out = 0;
    bool normalize = true;

    [[nodiscard]] json::Object to_value() const;
    /// The chain the voiceover runs through: "fx" when present, else the voice effect as one step.
    [[nodiscard]] chain::Chain chain() const;
    [[nodiscard]] VoiceAudio with_chain(const chain::Chain& chain) const;

    bool operator==(const VoiceAudio&) const = default;
};

/// The settings read from "voiceAudio"; none when not an object or holding nothing but defaults.
[[nodiscard]] std::optional<VoiceAudio> voice_audio_of(const json::Value& value);
/// The strength of a noise removal object {"strength": n}, clamped to 0 ... 100 and rounded.
[[nodiscard]] std::optional<double> denoise_of(const json::Value* value);

}  // namespace kavro_core::sound::voice_audio

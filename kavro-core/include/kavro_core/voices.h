// Settings of the two text-to-speech services, cleaned to complete objects: every member present, every number
// in range, every choice valid.
#pragma once

#include "kavro_core/json.h"

namespace kavro_core::voices {

/// The ElevenLabs settings made from a stored value (nullptr when absent): "voiceId", "modelId", "outputFormat",
/// "stability", "similarityBoost", "style", "speed", "useSpeakerBoost", in this order, defaults filled in where
/// the stored member is missing, of another type or out of range. Never fails.
[[nodiscard]] json::Object eleven_labs(const json::Value* settings);

/// The AI33 Pro settings made from a stored value (nullptr when absent): "sourceProvider", "voiceId", "speed",
/// in this order. Never fails.
[[nodiscard]] json::Object ai33(const json::Value* settings);

}  // namespace kavro_core::voices

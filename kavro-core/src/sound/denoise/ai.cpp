#include "kavro_core/sound/denoise/ai.h"

#include <cmath>

namespace kavro_core::sound::denoise::ai {

bool remove_noise(Channels& channels, double, double strength) {
    if (channels.empty() || channels.front().empty() || !std::isfinite(strength) || !(strength > 0)) return true;
    // TODO: run the noise-suppression model once a model runner is part of the build.
    return false;
}

void reduce_noise_ai(Channels& channels, const std::optional<reduce::SpeechSpans>& speech, double sample_rate,
                     double strength) {
    if (channels.empty() || !(strength > 0) || channels.front().empty()) return;
    if (remove_noise(channels, sample_rate, strength)) return;
    reduce::reduce_noise(channels, speech, sample_rate, strength);
}

}  // namespace kavro_core::sound::denoise::ai

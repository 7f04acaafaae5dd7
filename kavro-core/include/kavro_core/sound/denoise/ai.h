// Noise removal by a neural noise-suppression model, with the spectral reducer when the model cannot run.
#pragma once

#include "kavro_core/sound/denoise/reduce.h"

namespace kavro_core::sound::denoise::ai {

/// Runs the noise-suppression model over the channels in place: true when they were processed or there was
/// nothing to do, false when the model could not run (the channels are then untouched). No model runner is
/// built into this program yet, so a call with work to do returns false.
[[nodiscard]] bool remove_noise(Channels& channels, double sample_rate, double strength);

/// `remove_noise`, or the spectral reducer on the untouched channels when the model cannot run.
void reduce_noise_ai(Channels& channels, const std::optional<reduce::SpeechSpans>& speech, double sample_rate,
                     double strength);

}  // namespace kavro_core::sound::denoise::ai

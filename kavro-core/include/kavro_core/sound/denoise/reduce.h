// Offline spectral noise reduction that learns its noise profile from the material's own quiet frames.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <optional>
#include <utility>
#include <vector>

namespace kavro_core::sound::denoise::reduce {

/// Spans of known speech, (start, end) in seconds, ascending.
using SpeechSpans = std::vector<std::pair<double, double>>;

/// Notches a detected mains hum, removes rumble below 80 Hz and attenuates the learned noise floor with a Wiener
/// gain per bin, in place. Strength 0 ... 100 (rounded; below 0.5 or not finite leaves the channels as they are).
/// Every channel must have the first channel's length.
void reduce_noise(Channels& channels, const std::optional<SpeechSpans>& speech, double sample_rate, double strength);

}  // namespace kavro_core::sound::denoise::reduce

// Noise removal and voice enhancement of clip sound and the voiceover, with the export's speech ranges.
#pragma once

#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/mix.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kavro_export::sound::detail {

/// Removes noise in place at `strength` (0 to 100): the neural noise-suppression model, or the spectral reducer
/// when it cannot run, learning the noise away from the speech ranges.
void reduce_noise(kavro_core::sound::Channels& channels, std::span<const kavro_core::sound::mix::Range> speech,
                  std::uint32_t rate, double strength);

/// The voice enhancement at `strength` (noise removal, equaliser curve, de-esser, compressor, loudness).
[[nodiscard]] kavro_core::sound::Channels enhance_voice(const kavro_core::sound::Channels& channels,
                                                        std::span<const kavro_core::sound::mix::Range> speech,
                                                        std::uint32_t rate, double strength);

/// The remover part of a cached result's key: results of the model and of the spectral reducer are kept apart, so
/// a model put in place later is not hidden by results the reducer made.
[[nodiscard]] std::string_view remover_key();

}  // namespace kavro_export::sound::detail

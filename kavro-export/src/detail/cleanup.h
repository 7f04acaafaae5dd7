// Noise removal and voice enhancement of clip sound and the voiceover.
#pragma once

#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/mix.h"

#include <cstdint>
#include <span>

namespace kavro_export::sound::detail {

/// Removes noise in place with the spectral noise reduction step at `strength` (0 to 100). The speech ranges
/// are accepted for the neural remover, which this build does not have.
void reduce_noise(kavro_core::sound::Channels& channels, std::span<const kavro_core::sound::mix::Range> speech,
                  std::uint32_t rate, double strength);

/// Noise removal, then the enhance treatment (presence, gentle compression, peak limit) at `strength`.
[[nodiscard]] kavro_core::sound::Channels enhance_voice(const kavro_core::sound::Channels& channels,
                                                        std::span<const kavro_core::sound::mix::Range> speech,
                                                        std::uint32_t rate, double strength);

}  // namespace kavro_export::sound::detail

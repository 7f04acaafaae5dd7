// Time stretching by waveform-similarity overlap-add: the same sound longer or shorter at the same pitch.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <cstddef>

namespace kavro_core::sound::stretch {

/// Reads the source at `ratio` times real speed (0.5 makes it twice as long) into channels of `target_len`
/// samples each, keeping the pitch. No channels give no channels.
[[nodiscard]] Channels stretched(const Channels& channels, std::size_t target_len, double ratio, double rate);

}  // namespace kavro_core::sound::stretch

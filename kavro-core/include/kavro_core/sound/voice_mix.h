// The voiceover prepared as the base track of the soundtrack: volume, limited gain, fades and its chain.
#pragma once

#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/loudness.h"
#include "kavro_core/sound/voice_audio.h"

#include <cstdint>
#include <optional>

namespace kavro_core::sound::voice_mix {

/// Prepares the voiceover in place: volume (raised through a limiter), the loudness gain of `gain` when the
/// settings normalise, fades (shortened to fit) and the voiceover's sound chain.
void mix_voice_channels(Channels& channels, std::uint32_t rate, const voice_audio::VoiceAudio& settings,
                        const std::optional<loudness::GainSearch>& gain, double ceiling_dbtp);

}  // namespace kavro_core::sound::voice_mix

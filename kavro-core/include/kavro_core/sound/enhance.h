// Voice enhancement of the voiceover and of clip sound: noise removal, a fixed equaliser curve, a de-esser, a
// compressor and loudness normalisation, all scaled by one strength.
#pragma once

#include "kavro_core/sound/denoise/reduce.h"
#include "kavro_core/sound/dsp.h"

#include <optional>

namespace kavro_core::sound::enhance {

/// The voice enhanced at `strength` 0 … 100 (clamped; not a number counts as 0): noise removal at 70 % of the
/// strength, a high pass at 70 + 20 × s Hz, −3 dB at 300 Hz, +3.5 dB at 3.5 kHz, +2 dB at 11 kHz, up to 6 dB of
/// de-essing, compression at −26 dBFS with ratio 1 + 2.5 × s, then −16 LUFS under −1.5 dBTP and a 0.99 peak
/// limit (s = strength / 100). Strength 0 gives a copy; no channels give none.
[[nodiscard]] Channels enhance_voice(const Channels& channels,
                                     const std::optional<denoise::reduce::SpeechSpans>& speech, double sample_rate,
                                     double strength);

/// A peaking biquad (`gain_db` at `centre_hz`, capped at 0.45 × rate, with quality `q`) run from zero state.
[[nodiscard]] Channel peaked(const Channel& samples, double centre_hz, double q, double gain_db, double sample_rate);

/// The 5–9 kHz sibilance band pulled down while it holds more than half of the signal's level, by at most
/// `amount_db`. A copy below 20 kHz sample rates or with no amount.
[[nodiscard]] Channel de_essed(const Channel& samples, double sample_rate, double amount_db);

/// A feed-forward compressor on the level follower (5 ms attack, 150 ms release) above `threshold` (linear) at
/// `ratio`, with no make-up gain.
[[nodiscard]] Channel compressed(const Channel& samples, double threshold, double ratio, double sample_rate);

}  // namespace kavro_core::sound::enhance

// Offline sound building blocks over whole channels: blends, levellers, peak limits, filters, delays, a small
// reverb and pitch changes. Every block is a pure function; nothing streams or survives between calls.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace kavro_core::sound {

/// One channel of 32-bit samples.
using Channel = std::vector<float>;
/// Planar channel buffers, all of one length; the sample rate travels beside them.
using Channels = std::vector<Channel>;

}  // namespace kavro_core::sound

namespace kavro_core::sound::dsp {

/// Whether `filtered` passes highs or lows.
enum class Pass { Low, High };

/// (1 - amount) x dry + amount x wet over the shorter length; amount <= 0 copies dry, >= 1 gives wet.
[[nodiscard]] Channel blended(const Channel& dry, Channel wet, double amount);

/// Scales `processed` to the RMS level of `reference`, raising by at most 4 times; near-silence is left alone.
[[nodiscard]] Channel levelled(Channel processed, const Channel& reference);

/// Scales a channel whose peak exceeds 0.99 down to a peak of 0.99; NaN samples are ignored. Never raises.
[[nodiscard]] Channel limited(Channel channel);

/// The coefficients of a biquad divided by its a0.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/// Runs `k` over the channel in place in direct form I from zero state, in 64-bit with 32-bit samples stored.
void run_biquad(Channel& samples, const Biquad& k);

/// Butterworth-Q biquad run `passes` times from zero state; the frequency is capped at 0.45 x rate.
[[nodiscard]] Channel filtered(const Channel& samples, Pass pass, unsigned passes, double frequency_hz, double rate);

/// out[j] = samples read `delay(j)` samples earlier, linearly interpolated; outside the input reads as silence.
[[nodiscard]] Channel delayed(const Channel& samples, const std::function<double(std::size_t)>& delay);

/// Four damped combs and two allpasses; returns the reverberation alone, as long as the input.
[[nodiscard]] Channel reverb(const Channel& samples, double rate, double feedback, double size, double damp);

/// Pitch shift by `semitones` keeping the duration. The channel list must not be empty.
[[nodiscard]] Channels pitched(const Channels& channels, double semitones, double rate);

/// A copy of `x` moved `delay` samples later (zeros in front), cut to its own length.
[[nodiscard]] Channel later(const Channel& x, std::size_t delay);

/// Replaces NaN and infinite samples by 0, so they cannot spread through a filter's state.
void clean_samples(Channels& channels);

}  // namespace kavro_core::sound::dsp

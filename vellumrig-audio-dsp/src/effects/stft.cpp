/*
 * Picks an FFT size that lasts about 43 ms at 48, 96 and 192 kHz, and allocates the spectral work
 * buffers.
 */
#include "vellumrig_audio_dsp/effects/stft.h"

#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::effects::stft {

std::size_t frame_size(float sample_rate) {
    if (sample_rate <= 50000) return 2048;
    if (sample_rate <= 100000) return 4096;
    return 8192;
}

Spectral::Spectral(std::size_t n, bool root_window)
    : fft(n), window(n), re(n, 0.0f), im(n, 0.0f), re2(n, 0.0f), im2(n, 0.0f) {
    for (std::size_t i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, makes the Hann window periodic, so half-overlapped copies sum
        // to 1.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        window[i] = static_cast<float>(root_window ? std::sqrt(w) : w);
    }
}

}  // namespace vellumrig_audio_dsp::effects::stft

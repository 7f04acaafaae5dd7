// The short-time Fourier frame shared by the spectral effects.
#pragma once

#include "vellumrig_audio_dsp/fft.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace vellumrig_audio_dsp::effects::stft {

/// Frame size of the spectral effects: 2048 up to 50 kHz, 4096 up to 100 kHz, else 8192.
[[nodiscard]] std::size_t frame_size(float sample_rate);

/// The transform, window and work buffers of one spectral effect (shared by its channels in turn).
struct Spectral {
    fft::Fft fft;
    std::vector<float> window;  ///< periodic Hann, or its square root
    std::vector<float> re, im;
    std::vector<float> re2, im2;  ///< the second channel's spectrum while a pair of channels shares a transform

    Spectral(std::size_t n, bool root_window);
    [[nodiscard]] std::size_t size() const { return window.size(); }
};

/// Multiplies bins 0 ... N/2 of a real signal's spectrum by `gains` (N/2 + 1 of them) and rebuilds the upper half
/// as the conjugate mirror, so the inverse transform stays real.
inline void scale_half_spectrum(std::span<const float> gains, std::span<float> re, std::span<float> im) {
    const std::size_t n = re.size();
    for (std::size_t k = 0; k <= n / 2; ++k) {
        re[k] *= gains[k];
        im[k] *= gains[k];
    }
    im[0] = 0;
    im[n / 2] = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        re[n - k] = re[k];
        im[n - k] = -im[k];
    }
}

/// The input and output frames of one channel.
struct StftChannel {
    std::vector<float> input, output;
    std::size_t position = 0;  ///< 0 ... hop - 1

    explicit StftChannel(std::size_t n) : input(n, 0.0f), output(n, 0.0f) {}

    /// Pushes one sample and returns the sample leaving the frame (N samples later). Every hop samples the
    /// frame is windowed, transformed, handed to `change(re, im)`, transformed back and overlap-added with
    /// `scale`.
    template <class Change>
    float push(Spectral& sp, std::size_t hop, float scale, float x, Change&& change) {
        const std::size_t n = sp.size();
        input[n - hop + position] = x;
        const float y = output[position];
        if (++position < hop) return y;
        position = 0;
        std::copy(output.begin() + static_cast<std::ptrdiff_t>(hop), output.end(), output.begin());
        std::fill(output.end() - static_cast<std::ptrdiff_t>(hop), output.end(), 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            sp.re[i] = input[i] * sp.window[i];
            sp.im[i] = 0;
        }
        sp.fft.run(sp.re, sp.im, false);
        change(sp.re, sp.im);
        sp.fft.run(sp.re, sp.im, true);
        for (std::size_t i = 0; i < n; ++i) output[i] += sp.re[i] * sp.window[i] * scale;
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(hop), input.end(), input.begin());
        return y;
    }

    /// `push` for two channels in step (at the same position): one complex transform each way carries both
    /// frames, the second as the imaginary part, which halves the transforms of stereo sound. `change(index, re,
    /// im)` sees each channel's own spectrum (index 0 this channel's, 1 `other`'s) and must leave it mirrored, as
    /// every change of a real signal's spectrum does.
    template <class Change>
    void push_pair(Spectral& sp, StftChannel& other, std::size_t hop, float scale, float& x, float& x_other,
                   Change&& change) {
        const std::size_t n = sp.size();
        input[n - hop + position] = x;
        other.input[n - hop + position] = x_other;
        x = output[position];
        x_other = other.output[position];
        other.position = position + 1 < hop ? position + 1 : 0;
        if (++position < hop) return;
        position = 0;
        for (StftChannel* c : {this, &other}) {
            std::copy(c->output.begin() + static_cast<std::ptrdiff_t>(hop), c->output.end(), c->output.begin());
            std::fill(c->output.end() - static_cast<std::ptrdiff_t>(hop), c->output.end(), 0.0f);
        }
        for (std::size_t i = 0; i < n; ++i) {
            sp.re[i] = input[i] * sp.window[i];
            sp.im[i] = other.input[i] * sp.window[i];
        }
        sp.fft.run(sp.re, sp.im, false);
        // Z = A + iB with A and B the spectra of two real frames: A[k] = (Z[k] + conj Z[n-k]) / 2 and
        // B[k] = (Z[k] - conj Z[n-k]) / 2i; bins k and n - k are split together, so the split can be in place.
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const std::size_t m = (n - k) % n;
            const float zr = sp.re[k], zi = sp.im[k], mr = sp.re[m], mi = sp.im[m];
            const float ar = 0.5f * (zr + mr), ai = 0.5f * (zi - mi);
            const float br = 0.5f * (zi + mi), bi = 0.5f * (mr - zr);
            sp.re[k] = ar, sp.im[k] = ai, sp.re[m] = ar, sp.im[m] = -ai;
            sp.re2[k] = br, sp.im2[k] = bi, sp.re2[m] = br, sp.im2[m] = -bi;
        }
        change(0, std::span<float>(sp.re), std::span<float>(sp.im));
        change(1, std::span<float>(sp.re2), std::span<float>(sp.im2));
        for (std::size_t i = 0; i < n; ++i) {
            const float r = sp.re[i] - sp.im2[i];
            sp.im[i] += sp.re2[i];
            sp.re[i] = r;
        }
        sp.fft.run(sp.re, sp.im, true);
        for (std::size_t i = 0; i < n; ++i) {
            output[i] += sp.re[i] * sp.window[i] * scale;
            other.output[i] += sp.im[i] * sp.window[i] * scale;
        }
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(hop), input.end(), input.begin());
        std::copy(other.input.begin() + static_cast<std::ptrdiff_t>(hop), other.input.end(), other.input.begin());
    }

    void clear() {
        std::fill(input.begin(), input.end(), 0.0f);
        std::fill(output.begin(), output.end(), 0.0f);
        position = 0;
    }
};

}  // namespace vellumrig_audio_dsp::effects::stft

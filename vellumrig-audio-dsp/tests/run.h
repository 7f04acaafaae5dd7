// Building registry effects and running planar buffers through them, shared by the effect tests.
#pragma once

#include "vellumrig_audio_dsp/effects/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vellumrig_audio_dsp::testing {

using Buffers = std::vector<std::vector<float>>;

inline std::unique_ptr<AudioEffect> make_fx(std::string_view id, float rate = 48000, std::size_t channels = 2) {
    const effects::EffectEntry* e = effects::find_effect(id);
    if (e == nullptr) {
        ADD_FAILURE() << "no effect " << id;
        return nullptr;
    }
    return e->make(rate, channels);
}

/// Runs the buffers through the effect in blocks of `block` frames.
inline void run(AudioEffect& fx, Buffers& buffers, std::size_t block = 1024) {
    const std::size_t n = buffers.empty() ? 0 : buffers.front().size();
    std::vector<std::span<float>> runs(buffers.size());
    for (std::size_t at = 0; at < n; at += block) {
        const std::size_t len = std::min(block, n - at);
        for (std::size_t c = 0; c < buffers.size(); ++c) runs[c] = std::span<float>(buffers[c]).subspan(at, len);
        fx.process(runs);
    }
}

/// Seeded white noise in [-amplitude, amplitude].
inline std::vector<float> white_noise(double amplitude, std::size_t n, std::uint32_t seed = 1) {
    std::vector<float> out(n);
    std::uint32_t s = seed;
    for (float& v : out) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(amplitude * (static_cast<double>(s >> 8) / 8388608.0 - 1.0));
    }
    return out;
}

/// Seeded pink noise (Kellet's filter on white noise) scaled to about the given RMS.
inline std::vector<float> pink_noise(double rms, std::size_t n, std::uint32_t seed = 7) {
    const std::vector<float> w = white_noise(1, n, seed);
    std::vector<float> out(n);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = w[i];
        b0 = 0.99886 * b0 + x * 0.0555179;
        b1 = 0.99332 * b1 + x * 0.0750759;
        b2 = 0.96900 * b2 + x * 0.1538520;
        b3 = 0.86650 * b3 + x * 0.3104856;
        b4 = 0.55000 * b4 + x * 0.5329522;
        b5 = -0.7616 * b5 - x * 0.0168980;
        const double y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + x * 0.5362;
        b6 = x * 0.115926;
        out[i] = static_cast<float>(y);
        sum += y * y;
    }
    const double k = rms / std::sqrt(sum / static_cast<double>(n));
    for (float& v : out) v = static_cast<float>(v * k);
    return out;
}

}  // namespace vellumrig_audio_dsp::testing

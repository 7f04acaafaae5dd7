// Polyphase interpolation for true-peak detection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumrig_audio_dsp::oversample {

/// The 16-tap phases of a Kaiser-windowed sinc interpolator of factor L; each phase sums to 1.
struct PolyphaseBank {
    std::vector<float> taps;  ///< phase p at 16p ... 16p + 15
    std::uint32_t factor = 1;
    /// The same taps ordered by tap, then phase (tap k of phase p at k * factor + p), so that all phases of
    /// one tap are multiplied together (four lanes at once for factor 4) while each phase keeps its order of
    /// summation.
    std::vector<float> by_tap;

    /// A factor of 0 is taken as 1.
    explicit PolyphaseBank(std::uint32_t factor);
};

/// The last 16 samples of one channel, each stored twice so 16 consecutive values read without wrapping.
struct Interpolator {
    std::array<float, 32> ring{};
    std::uint32_t position = 0;

    /// Pushes x and returns the largest magnitude over the bank's phases. Always inlined, like `phases`: it runs
    /// for every sample of every channel, and an out-of-line copy from a less optimised caller must never be the
    /// one the meter calls.
    [[gnu::always_inline]] float peak(const PolyphaseBank& bank, float x) {
        position = position == 0 ? 15 : position - 1;
        ring[position] = x;
        ring[position + 16] = x;
        if (bank.factor == 1) return x < 0 ? -x : x;
        const float* r = ring.data() + position;
        if (bank.factor == 4) return phases<4>(bank.by_tap.data(), r);
        if (bank.factor == 2) return phases<2>(bank.by_tap.data(), r);
        float best = 0;
        for (std::uint32_t p = 0; p < bank.factor; ++p) {
            const float* t = bank.taps.data() + 16 * p;
            float y = 0;
            for (int k = 0; k < 16; ++k) y += t[k] * r[k];
            y = y < 0 ? -y : y;
            if (y > best) best = y;
        }
        return best;
    }

    /// `peak` of each of the `n` samples of `x` in turn, into `out`: the same sums in the same order, with the
    /// samples' sums free of one another, so several run at once. `scratch` holds at least n + 15 samples.
    void peaks(const PolyphaseBank& bank, const float* x, std::size_t n, float* out, float* scratch);

    void clear() {
        ring.fill(0);
        position = 0;
    }

  private:
    template <std::uint32_t L>
    [[gnu::always_inline]] static float phases(const float* by_tap, const float* r) {
        float y[L] = {};
        for (int k = 0; k < 16; ++k) {
            for (std::uint32_t p = 0; p < L; ++p) y[p] += by_tap[k * L + p] * r[k];
        }
        float best = 0;
        for (std::uint32_t p = 0; p < L; ++p) {
            const float a = y[p] < 0 ? -y[p] : y[p];
            if (a > best) best = a;
        }
        return best;
    }
};

}  // namespace vellumrig_audio_dsp::oversample

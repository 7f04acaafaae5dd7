// Two channels side by side in one register: the serial filter networks of a stereo pair run both channels in the
// same instructions, which halves the time of a chain bound by its additions' latency.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"

#include <cmath>

namespace vellumrig_audio_dsp::detail {

using Two = double __attribute__((vector_size(16)));

[[nodiscard]] inline Two both(double v) { return Two{v, v}; }

/// One section's state on a pair of channels.
struct PairState {
    Two s1{}, s2{};

    void load(const biquad::Biquad& l, const biquad::Biquad& r) {
        s1 = Two{l.s1, r.s1};
        s2 = Two{l.s2, r.s2};
    }

    /// Writes the lanes back with the checks `biquad::Biquad::step` makes each sample, made here once: tiny states
    /// flushed to 0, a state that is not finite cleared.
    void store(biquad::Biquad& l, biquad::Biquad& r) const {
        const auto put = [](biquad::Biquad& b, double a1, double a2) {
            b.s1 = a1 < 1e-30 && a1 > -1e-30 ? 0 : a1;
            b.s2 = a2 < 1e-30 && a2 > -1e-30 ? 0 : a2;
            if (!std::isfinite(b.s1) || !std::isfinite(b.s2)) b = {};
        };
        put(l, s1[0], s2[0]);
        put(r, s1[1], s2[1]);
    }

    /// `biquad::Biquad::step` on both lanes, without its checks: the caller's input is finite and the section
    /// stable, so the state stays finite, and `store` flushes what has grown tiny.
    Two step(const biquad::Coeffs& c, Two x) {
        const Two y = both(c.b0) * x + s1;
        s1 = s2 + both(c.b1) * x - both(c.a1) * y;
        s2 = both(c.b2) * x - both(c.a2) * y;
        return y;
    }
};

}  // namespace vellumrig_audio_dsp::detail

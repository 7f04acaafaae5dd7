// A value that glides linearly to its target over a fixed number of ticks.
#pragma once

#include <cstdint>

namespace vellumrig_audio_dsp::smooth {

struct Smoothed {
    double current = 0;
    double target = 0;
    double step = 0;
    std::uint32_t remaining = 0;  ///< ticks left in the glide; 0 at rest
    std::uint32_t ramp = 0;       ///< glide length in ticks; 0 jumps straight to each target

    Smoothed() = default;
    /// At rest on `value`.
    Smoothed(double value, std::uint32_t ramp_ticks) : current(value), target(value), ramp(ramp_ticks) {}

    /// A new target starts a glide from where the value stands; the same target again changes nothing.
    void set_target(double t) {
        if (t == target) return;
        target = t;
        if (ramp > 0) {
            remaining = ramp;
            step = (t - current) / ramp;
        } else {
            current = t;
            remaining = 0;
        }
    }

    /// One tick of the glide; returns the value in use.
    double tick() {
        if (remaining > 0) {
            --remaining;
            if (remaining == 0) {
                current = target;
            } else {
                current += step;
            }
        }
        return current;
    }

    void snap() {
        current = target;
        remaining = 0;
    }

    [[nodiscard]] bool gliding() const { return remaining > 0; }
};

}  // namespace vellumrig_audio_dsp::smooth

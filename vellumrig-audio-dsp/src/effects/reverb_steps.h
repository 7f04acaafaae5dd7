// The reverbs' shared steps: lengths in samples, smoothed targets and the one-pole damping coefficient.
#pragma once

#include "vellumrig_audio_dsp/effects/reverbs.h"

#include "detail/land.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace vellumrig_audio_dsp::effects::reverbs {

inline std::size_t samples(double seconds, float rate) {
    return static_cast<std::size_t>(std::min(std::floor(seconds * std::max(rate, 0.0f)), 1e8));
}

using detail::land;

inline double pole(double hz, float rate) {
    return std::exp(-2 * std::numbers::pi * std::min(std::max(hz, 1.0), 0.49 * rate) / rate);
}

}  // namespace vellumrig_audio_dsp::effects::reverbs

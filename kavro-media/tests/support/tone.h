// The level of one steady tone in a stretch of decoded sound, for tests that hear a song lowered or left alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace media_test {

/// The level in dB of the `hz` tone in `x` (sampled at `rate`) over [from, to) seconds; -200 for an empty stretch.
/// A stretch of whole seconds holds whole periods of a whole-hertz tone, so other tones of whole hertz leave it
/// untouched.
inline double tone_db(const std::vector<float>& x, double rate, double hz, double from, double to) {
    const auto a = static_cast<std::size_t>(from * rate);
    const auto b = std::min(static_cast<std::size_t>(to * rate), x.size());
    if (a >= b) return -200;
    double re = 0, im = 0;
    for (std::size_t i = a; i < b; ++i) {
        const double w = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    return 20 * std::log10(std::max(2 * std::hypot(re, im) / static_cast<double>(b - a), 1e-10));
}

}  // namespace media_test

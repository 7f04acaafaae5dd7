// Generated signals and measurements shared by the sound tests.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace kavro_core::sound::testing {

// The phase starts at 0, so the first sample is 0; the arithmetic stays in double and is narrowed
// to float last.
inline Channel sine(double freq, double amplitude, double rate, std::size_t n) {
    Channel out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate));
    }
    return out;
}

inline double rms(const Channel& x, std::size_t from = 0, std::size_t to = 0) {
    // A `to` of 0 or past the end means up to the last sample, so rms(x, 24000) skips the first
    // 24000 samples.
    if (to == 0 || to > x.size()) to = x.size();
    double s = 0;
    for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

inline double peak(const Channel& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

/// Frequency from upward zero crossings between `from` and `to`, crossing positions interpolated.
inline double frequency(const Channel& x, double rate, std::size_t from, std::size_t to) {
    // Crossing positions are never negative, so -1 can mark that none has been seen yet.
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double pos = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = pos;
            last = pos;
            ++count;
        }
    }
    // N crossings enclose N - 1 periods: crossings at 10, 20 and 30 at rate 1000 give 2 * 1000 /
    // 20 = 100. A single crossing spans no period and gives 0.
    return count > 1 ? (count - 1) * rate / (last - first) : 0;
}

inline double cents(double got, double want) { return 1200 * std::log2(got / want); }

}  // namespace kavro_core::sound::testing

// Generated test signals shared by the effect tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <vector>

namespace vellumrig_audio_dsp::testing {

inline std::vector<float> sine(double freq, double amplitude, double rate, std::size_t n, double phase = 0) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(amplitude *
                                    std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate + phase));
    }
    return out;
}

/// Peak magnitude of samples from `from` on.
inline double peak(std::span<const float> x, std::size_t from = 0) {
    double p = 0;
    for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, static_cast<double>(std::fabs(x[i])));
    return p;
}

/// Root mean square of samples from `from` on.
inline double rms(std::span<const float> x, std::size_t from = 0) {
    double s = 0;
    for (std::size_t i = from; i < x.size(); ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(x.size() - from));
}

inline double db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace vellumrig_audio_dsp::testing

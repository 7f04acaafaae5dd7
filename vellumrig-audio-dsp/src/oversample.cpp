#include "vellumrig_audio_dsp/oversample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::oversample {

namespace {

double bessel_i0(double x) {
    const double q = (x / 2) * (x / 2);
    double sum = 1, term = 1;
    for (int j = 1; j <= 49; ++j) {
        term *= q / (static_cast<double>(j) * j);
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

}  // namespace

PolyphaseBank::PolyphaseBank(std::uint32_t l) : factor(std::max<std::uint32_t>(l, 1)) {
    const std::size_t count = 16 * static_cast<std::size_t>(factor);
    const double c = (static_cast<double>(count) - 1) / 2;
    const double i0b = bessel_i0(8);
    std::vector<double> h(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double u = (static_cast<double>(i) - c) / factor;
        const double sinc = std::fabs(u) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
        const double v = (static_cast<double>(i) - c) / (c + 1);
        h[i] = sinc * bessel_i0(8 * std::sqrt(std::max(1 - v * v, 0.0))) / i0b;
    }
    taps.resize(count);
    for (std::uint32_t p = 0; p < factor; ++p) {
        double sum = 0;
        for (std::uint32_t k = 0; k < 16; ++k) sum += h[p + k * factor];
        for (std::uint32_t k = 0; k < 16; ++k) taps[16 * p + k] = static_cast<float>(h[p + k * factor] / sum);
    }
    by_tap.resize(count);
    for (std::uint32_t p = 0; p < factor; ++p) {
        for (std::uint32_t k = 0; k < 16; ++k) by_tap[k * factor + p] = taps[16 * p + k];
    }
}

}  // namespace vellumrig_audio_dsp::oversample

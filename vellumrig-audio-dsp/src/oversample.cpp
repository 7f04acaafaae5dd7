/*
 * Estimates peaks between samples by polyphase interpolation: PolyphaseBank designs a
 * Kaiser-windowed sinc with 16 taps for each phase, and Interpolator takes the largest magnitude
 * over the phases. A whole run goes through block_phases when the factor is 2 or 4 and one sample
 * at a time otherwise, and both ways leave the same history behind.
 */
#include "vellumrig_audio_dsp/oversample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::oversample {

namespace {

// The power series of the modified Bessel function I0, stopped once a term no longer changes the
// sum.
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

// `Interpolator::phases` over a run of samples: sample i's window ends at `newest + i` and reaches 15 back.
// Four samples' sums are carried together, so that four chains of sixteen additions are in flight at once.
template <std::uint32_t L>
void block_phases(const float* by_tap, const float* newest, std::size_t n, float* out) {
    constexpr std::size_t S = 4;
    const auto largest = [](const float* y) {
        float best = 0;
        for (std::uint32_t p = 0; p < L; ++p) {
            const float a = y[p] < 0 ? -y[p] : y[p];
            if (a > best) best = a;
        }
        return best;
    };
    std::size_t i = 0;
    for (; i + S <= n; i += S) {
        const float* r = newest + i;
        float y[S][L] = {};
        for (int k = 0; k < 16; ++k) {
            for (std::size_t s = 0; s < S; ++s) {
                for (std::uint32_t p = 0; p < L; ++p)
                    y[s][p] += by_tap[k * L + p] * r[static_cast<std::ptrdiff_t>(s) - k];
            }
        }
        for (std::size_t s = 0; s < S; ++s) out[i + s] = largest(y[s]);
    }
    for (; i < n; ++i) {
        const float* r = newest + i;
        float y[L] = {};
        for (int k = 0; k < 16; ++k) {
            for (std::uint32_t p = 0; p < L; ++p) y[p] += by_tap[k * L + p] * r[-k];
        }
        out[i] = largest(y);
    }
}

}  // namespace

// scratch must hold n + 15 floats, since the window of the first sample reaches 15 back into the
// ring.
void Interpolator::peaks(const PolyphaseBank& bank, const float* x, std::size_t n, float* out, float* scratch) {
    if (n == 0) return;
    if (bank.factor != 2 && bank.factor != 4) {
        for (std::size_t i = 0; i < n; ++i) out[i] = peak(bank, x[i]);
        return;
    }
    // The 15 samples before the run, oldest first, then the run itself.
    for (std::uint32_t k = 0; k < 15; ++k) scratch[14 - k] = ring[position + k];
    std::copy(x, x + n, scratch + 15);
    if (bank.factor == 4) {
        block_phases<4>(bank.by_tap.data(), scratch + 15, n, out);
    } else {
        block_phases<2>(bank.by_tap.data(), scratch + 15, n, out);
    }
    // The ring ends holding the run's last samples, as pushing each in turn would leave it.
    for (std::size_t i = n > 16 ? n - 16 : 0; i < n; ++i) {
        position = position == 0 ? 15 : position - 1;
        ring[position] = x[i];
        // Each sample is stored twice, 16 apart, so the history reads on from position, newest
        // first, without wrapping.
        ring[position + 16] = x[i];
    }
}

PolyphaseBank::PolyphaseBank(std::uint32_t l) : factor(std::max<std::uint32_t>(l, 1)) {
    const std::size_t count = 16 * static_cast<std::size_t>(factor);
    // The centre falls between two taps: for a factor of 4 there are 64 taps and c is 31.5.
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
        // Each phase is scaled to sum to 1, so a constant signal passes at its own level in every
        // phase.
        for (std::uint32_t k = 0; k < 16; ++k) taps[16 * p + k] = static_cast<float>(h[p + k * factor] / sum);
    }
    by_tap.resize(count);
    for (std::uint32_t p = 0; p < factor; ++p) {
        // All phases of one tap lie side by side here, the order block_phases reads them in: with
        // a factor of 4, phase 2 of tap 3 is taps[35] and by_tap[14].
        for (std::uint32_t k = 0; k < 16; ++k) by_tap[k * factor + p] = taps[16 * p + k];
    }
}

}  // namespace vellumrig_audio_dsp::oversample

/*
 * Computes the five coefficients of a second-order filter section for a chosen response, and the
 * gain of such a section in dB at one frequency. Coeffs::design builds an unscaled numerator and
 * denominator, then divides both by a0. Coeffs::magnitude_db depends on that division, as it takes
 * the denominator's leading term to be 1.
 */
#include "vellumrig_audio_dsp/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::biquad {

Coeffs Coeffs::design(std::uint8_t kind, double sample_rate, double frequency_hz, double q, double gain_db) {
    // NaN is replaced first because clamp would pass it through. The rate must be high enough that
    // 0.49 of it is at least 1, or the clamp's bounds cross.
    const double f = std::clamp(std::isnan(frequency_hz) ? 1.0 : frequency_hz, 1.0, 0.49 * sample_rate);
    const double qq = std::isnan(q) ? 0.001 : std::max(q, 0.001);
    const double w0 = 2 * std::numbers::pi * f / sample_rate;
    const double c = std::cos(w0);
    const double s = std::sin(w0);
    const double alpha = s / (2 * qq);
    // The divisor is 40 because the peaking and shelf gains come out as a squared: 12 dB gives a =
    // 1.995 and a * a = 3.98.
    const double a = std::pow(10.0, gain_db / 40);
    const double sa = 2 * std::sqrt(a) * alpha;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (kind) {
        case PEAKING:
            b0 = 1 + alpha * a, b1 = -2 * c, b2 = 1 - alpha * a;
            a0 = 1 + alpha / a, a1 = -2 * c, a2 = 1 - alpha / a;
            break;
        case LOW_SHELF:
            b0 = a * ((a + 1) - (a - 1) * c + sa);
            b1 = 2 * a * ((a - 1) - (a + 1) * c);
            b2 = a * ((a + 1) - (a - 1) * c - sa);
            a0 = (a + 1) + (a - 1) * c + sa;
            a1 = -2 * ((a - 1) + (a + 1) * c);
            a2 = (a + 1) + (a - 1) * c - sa;
            break;
        case HIGH_SHELF:
            b0 = a * ((a + 1) + (a - 1) * c + sa);
            b1 = -2 * a * ((a - 1) + (a + 1) * c);
            b2 = a * ((a + 1) + (a - 1) * c - sa);
            a0 = (a + 1) - (a - 1) * c + sa;
            a1 = 2 * ((a - 1) - (a + 1) * c);
            a2 = (a + 1) - (a - 1) * c - sa;
            break;
        case LOW_PASS:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case HIGH_PASS:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case NOTCH:
            b0 = 1, b1 = -2 * c, b2 = 1;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case BAND_PASS:
            b0 = alpha, b1 = 0, b2 = -alpha;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case ALL_PASS:
            b0 = 1 - alpha, b1 = -2 * c, b2 = 1 + alpha;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        // A kind not listed above gets a bell whose denominator ignores the gain, so the poles
        // stay put as gain_db moves, unlike PEAKING.
        default: {
            const double g = std::pow(10.0, gain_db / 20);
            b0 = 1 + g * alpha, b1 = -2 * c, b2 = 1 - g * alpha;
            a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        }
    }
    return Coeffs{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double Coeffs::magnitude_db(double frequency_hz, double sample_rate) const {
    const double w = 2 * std::numbers::pi * frequency_hz / sample_rate;
    // The sines keep a positive sign in both sums; only their squares are used, so the result is
    // the same.
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    const double nr = b0 + b1 * c1 + b2 * c2, ni = b1 * s1 + b2 * s2;
    const double dr = 1 + a1 * c1 + a2 * c2, di = a1 * s1 + a2 * s2;
    return 10 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

}  // namespace vellumrig_audio_dsp::biquad

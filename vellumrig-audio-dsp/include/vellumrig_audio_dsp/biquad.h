// Second-order filter sections and their coefficient designer.
#pragma once

#include <cmath>
#include <cstdint>

namespace vellumrig_audio_dsp::biquad {

/// Filter kinds of `Coeffs::design`; 0 to 6 are the band types the equalisers offer, in this order.
enum Kind : std::uint8_t {
    PEAKING = 0,
    LOW_SHELF = 1,
    HIGH_SHELF = 2,
    LOW_PASS = 3,
    HIGH_PASS = 4,
    NOTCH = 5,
    BAND_PASS = 6,
    ALL_PASS = 7,
    /// Unity far from the centre and the gain exactly at it (any kind from 8 up).
    BAND_GAIN = 8,
};

/// A normalised second-order section (a0 = 1): (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct Coeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    /// The audio-EQ cookbook designs. The frequency is clamped to [1, 0.49 x rate] and q is at least 0.001
    /// (NaN gives 0.001); the gain only matters to the peaking, shelving and band-gain kinds.
    [[nodiscard]] static Coeffs design(std::uint8_t kind, double sample_rate, double frequency_hz, double q,
                                       double gain_db);

    /// Magnitude of the response at `frequency_hz`, in dB.
    [[nodiscard]] double magnitude_db(double frequency_hz, double sample_rate) const;

    bool operator==(const Coeffs&) const = default;
};

/// The running state of one section on one channel (transposed direct form II).
struct Biquad {
    double s1 = 0, s2 = 0;

    double step(const Coeffs& c, double x) {
        const double y = c.b0 * x + s1;
        s1 = s2 + c.b1 * x - c.a1 * y;
        s2 = c.b2 * x - c.a2 * y;
        if (s1 < 1e-30 && s1 > -1e-30) s1 = 0;
        if (s2 < 1e-30 && s2 > -1e-30) s2 = 0;
        // A NaN or infinite input comes out as such once, but never stays in the state to ruin what follows.
        if (!std::isfinite(s1) || !std::isfinite(s2)) s1 = s2 = 0;
        return y;
    }
};

}  // namespace vellumrig_audio_dsp::biquad

// Classical IIR filter design: analog prototypes (Bessel, Butterworth, Chebyshev, elliptic) realised as
// digital second-order sections.
#pragma once

#include "vellumrig_audio_dsp/biquad.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vellumrig_audio_dsp::design {

using Complex = std::complex<double>;

inline constexpr std::size_t MAX_ROOTS = 24;
inline constexpr std::size_t MAX_SECTIONS = 12;

/// At most 24 complex roots; appending to a full list drops the value.
struct RootList {
    std::array<Complex, MAX_ROOTS> roots{};
    std::size_t count = 0;

    void push(Complex c) {
        if (count < MAX_ROOTS) roots[count++] = c;
    }
    /// Removes entry i by moving the last entry into its place.
    void remove(std::size_t i) {
        roots[i] = roots[count - 1];
        --count;
    }
    [[nodiscard]] Complex operator[](std::size_t i) const { return roots[i]; }
    Complex& operator[](std::size_t i) { return roots[i]; }
};

/// A normalised analog low-pass prototype.
struct Prototype {
    RootList zeros;
    RootList poles;
    double gain = 1;
};

/// Filter families of `prototype`; anything above `ELLIPTIC` is elliptic.
enum Family : std::uint8_t { BESSEL = 0, BUTTERWORTH = 1, CHEBYSHEV = 2, ELLIPTIC = 3 };
/// Modes of `realize`.
enum Mode : std::uint8_t { LOW_PASS = 0, HIGH_PASS = 1, BAND_PASS = 2, BAND_STOP = 3 };

/// Up to 12 cascaded sections; slots beyond `count` hold the identity.
struct SectionList {
    std::array<biquad::Coeffs, MAX_SECTIONS> sections{};
    std::size_t count = 0;

    /// Sum of the sections' magnitudes in dB at `frequency_hz`.
    [[nodiscard]] double magnitude_db(double frequency_hz, double sample_rate) const;
};

/// The analog prototype of a family. Butterworth and Bessel are -3 dB at 1 rad/s, Chebyshev and elliptic end
/// their ripple band there. The order is clamped to 1 ... 12, the ripple to 0.01 ... 10 dB and the elliptic
/// stopband attenuation to ripple + 1 ... 150 dB.
[[nodiscard]] Prototype prototype(std::uint8_t family, unsigned order, double ripple_db, double attenuation_db);

/// The digital sections of a prototype in a mode at edge frequencies `fa_hz` (and `fb_hz` for the band modes),
/// by prewarped frequency transformation, the bilinear transform and nearest-zero pairing; the overall gain
/// sits in the first section.
[[nodiscard]] SectionList realize(const Prototype& p, std::uint8_t mode, double fa_hz, double fb_hz,
                                  double sample_rate);

/// The index of the entry nearest to `point` (the first of equally near ones); none for an empty list.
[[nodiscard]] std::optional<std::size_t> closest(const RootList& list, Complex point);

/// Maps every root r to the band-stop pair (B/2)/r +- sqrt(((B/2)/r)^2 - w0^2), in order.
void lp_to_bs(RootList& list, double bandwidth, double centre);

}  // namespace vellumrig_audio_dsp::design

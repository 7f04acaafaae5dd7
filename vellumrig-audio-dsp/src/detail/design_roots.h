// The filter design's shared arithmetic of roots: pi, the imaginary unit, a principal square root and a
// product of negated roots.
#pragma once

#include "vellumrig_audio_dsp/design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellumrig_audio_dsp::design {

inline constexpr double PI = std::numbers::pi;
inline constexpr Complex J{0, 1};

// The principal square root, written out so its branch cut is the one the design formulas assume.
inline Complex principal_sqrt(Complex x) {
    const double m = std::abs(x);
    const double re = std::sqrt(std::max((m + x.real()) / 2, 0.0));
    const double im = std::copysign(std::sqrt(std::max((m - x.real()) / 2, 0.0)), x.imag());
    return {re, im};
}

inline Complex product_of_negated(const RootList& l) {
    Complex p{1, 0};
    for (std::size_t i = 0; i < l.count; ++i) p *= -l[i];
    return p;
}

}  // namespace vellumrig_audio_dsp::design

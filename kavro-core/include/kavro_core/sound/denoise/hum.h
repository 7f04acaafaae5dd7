// Mains hum detection: a 50 or 60 Hz hum with its harmonics, looked for in the quietest stretches.
#pragma once

#include "kavro_core/sound/dsp.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kavro_core::sound::denoise::hum {

struct Hum {
    std::vector<std::uint32_t> harmonics;  ///< 1 ... 8, ascending, never empty
    std::uint32_t base_hz = 50;            ///< 50 or 60
    bool operator==(const Hum&) const = default;
};

/// The hum of the material, judged on the average spectrum of its 16 quietest third-second frames; none when
/// there is no clear, persistent one (or the material is shorter than one frame).
[[nodiscard]] std::optional<Hum> find_hum(const Channels& channels, double sample_rate);

/// How many dB harmonic `h` of `base_hz` rises above its neighbourhood in a power spectrum of bins 0 ... N/2;
/// 0 when it is not a clean peak at the expected place.
[[nodiscard]] double harmonic_db(std::span<const double> spectrum, std::uint32_t h, double bin_hz, double base_hz);

/// The peak at `freq_hz` over the median of the bins 4 to 10 bins around it, mains harmonics left out, in dB;
/// 0 when it cannot be judged, +inf when the median is 0.
[[nodiscard]] double stands_out(std::span<const double> spectrum, double bin_hz, double freq_hz);

}  // namespace kavro_core::sound::denoise::hum

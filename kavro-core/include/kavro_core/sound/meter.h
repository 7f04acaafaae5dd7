// The loudness figures of a whole programme, measured with one streaming meter.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kavro_core::sound::meter {

struct Programme {
    std::vector<float> momentary;   ///< LUFS after each 100 ms step
    std::vector<float> short_term;  ///< LUFS after each 100 ms step
    double integrated = 0;          ///< LUFS
    double range = 0;               ///< LU
    double max_momentary = 0;
    double max_short_term = 0;
    double sample_peak_db = 0;  ///< -inf for silence
    double true_peak_db = 0;    ///< -inf for silence
};

/// Measures the channels (all of the first channel's length) at `rate` Hz.
[[nodiscard]] Programme programme(std::span<const std::span<const float>> channels, double rate);
/// The same, asking `give_up` before each 100 ms step: none once it answers true (a newer mix made this one moot).
[[nodiscard]] std::optional<Programme> programme_until(std::span<const std::span<const float>> channels, double rate,
                                                       const std::function<bool()>& give_up);

}  // namespace kavro_core::sound::meter

// A fractional delay line.
#pragma once

#include <cstddef>
#include <vector>

namespace vellumrig_audio_dsp::effects::util {

/// A circular buffer of samples read at fractional delays (linear interpolation toward the older neighbour).
struct DelayLine {
    std::vector<float> buffer;
    std::size_t position = 0;  ///< next index to write

    /// A zeroed line of `length` samples (at least 3).
    explicit DelayLine(std::size_t length);

    /// Writes the next sample; magnitudes below 1e-25 are stored as 0.
    void write(float x);
    /// The sample `delay` samples before the newest one (0 is the newest), clamped to [0, length - 3].
    [[nodiscard]] float read(float delay) const;
    void clear();
};

}  // namespace vellumrig_audio_dsp::effects::util

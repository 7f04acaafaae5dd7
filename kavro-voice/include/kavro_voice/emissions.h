// The speech model's letter log-probabilities for every 20 ms of a recording: the audio resampled to 16 kHz, run
// through the model in overlapping 15 s windows and stitched into one matrix.
#pragma once

#include "kavro_voice/error.h"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kavro_voice::emissions {

inline constexpr std::uint32_t MODEL_RATE = 16000;
/// Columns of every frame: the model's vocabulary.
inline constexpr std::size_t VOCABULARY = 32;
inline constexpr std::size_t WINDOW = 240'000;
inline constexpr std::size_t MODEL_INPUT = 240'320;
inline constexpr std::size_t STEP = 208'000;
inline constexpr std::size_t GRID = 320;
/// Frames of a window's output left out at its start (except the first window's) and kept past the next window's
/// start.
inline constexpr std::size_t KEPT_OVERLAP = 50;

/// The model: one window of normalised 16 kHz samples to its logits (frames × 32, row-major) and frame count, or
/// an error text. One caller at a time.
class RunModel {
  public:
    virtual ~RunModel() = default;
    [[nodiscard]] virtual tl::expected<std::pair<std::vector<float>, std::size_t>, VoiceError> run(
        std::span<const float> window) = 0;
};

/// The frames the model gives for `samples` at 16 kHz: none below 400, else one per 320 after the first 400.
[[nodiscard]] std::size_t frame_count(std::size_t samples);

/// The samples at 16 kHz by a windowed-sinc interpolator (a copy at 16 kHz already).
[[nodiscard]] std::vector<float> resample_to_16k(std::span<const float> samples, std::uint32_t rate);

/// The start samples of the model's windows over `samples` at 16 kHz, in order (the end-aligned last window may
/// repeat the start before it).
[[nodiscard]] std::vector<std::size_t> plan_windows(std::size_t samples);

/// Natural-log probabilities per frame (frames × 32, row-major) and the frame count, or the model's error, or
/// "The model answered {} frames for a window of {}." when it answers the wrong shape. No partial matrix.
[[nodiscard]] tl::expected<std::pair<std::vector<float>, std::size_t>, VoiceError> emissions_of(
    std::span<const float> samples, RunModel& model);

}  // namespace kavro_voice::emissions

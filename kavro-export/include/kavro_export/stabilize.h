// The camera path of a video clip, read from its own frames: small grey frames sampled across the clip, the motion
// between each two estimated and packed into the path that steadies the clip when it is drawn. Runs on a worker.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "kavro_export/job.h"
#include "kavro_render/colour/stabilize.h"

namespace kavro_export::stabilize {

/// The longest stretch read, in seconds.
inline constexpr double MOST_SECONDS = 180;

/// The sampling rate of a clip of `fps`: the nearest whole number within 24..60; 30 for no usable rate.
[[nodiscard]] double sample_rate(double fps);

/// The path of the clip at `path` from `start` for `length` seconds (within the clip and `MOST_SECONDS`; at least
/// two samples). `progress` gets the share of samples done after each; `cancel` is read before each sample. Errors
/// "This clip can’t be read here." and "Stabilize was stopped.". Blocks.
[[nodiscard]] tl::expected<kavro_render::colour::stabilize::StabilizePath, job::ExportError> analyze_clip(
    const std::filesystem::path& path, double start, double length, const std::function<void(double)>& progress,
    const std::atomic<bool>& cancel);

}  // namespace kavro_export::stabilize

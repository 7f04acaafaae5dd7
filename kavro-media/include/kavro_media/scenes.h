// Scene detection over a span of a video file: the span sampled frame by frame into tiny pictures, handed to the
// scene-change maths of the core.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "kavro_core/scenes.h"

namespace kavro_media::scenes {

/// Receives the share done, 0 to 1, on the working thread.
using ProgressFn = std::function<void(double)>;

/// The pictures of [start, end] seconds of the file at its frame rate, 32 × 18 at most, each frame once (a frame
/// shown for several samples is kept once), times to the microsecond. None when cancelled (the flag is read before
/// each sample), when the file cannot be opened or when a sample gives no picture.
[[nodiscard]] std::optional<std::vector<kavro_core::scenes::SceneFrame>> scene_frames(const std::filesystem::path& path,
                                                                                      const ProgressFn& progress,
                                                                                      const std::atomic<bool>& cancel,
                                                                                      double start, double end);

/// The scene-change times of [start, end] seconds of the file, in seconds from the stream's start, at least 0.5 s
/// apart; with `group` only the cuts between scenes of different colour. None exactly when `scene_frames` is.
[[nodiscard]] std::optional<std::vector<double>> detect(const std::filesystem::path& path, bool group,
                                                        const ProgressFn& progress, const std::atomic<bool>& cancel,
                                                        double start, double end);

}  // namespace kavro_media::scenes

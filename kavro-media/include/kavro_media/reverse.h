// Reversed copies of video clips: a new MP4 that plays a clip's picture and sound backwards, made on a worker
// thread in bounded memory (the clip is read in short chunks from its end towards its start; the next chunk is read
// on a second thread while the encoder takes the last).
#pragma once

#include "kavro_media/error.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace kavro_media::reverse {

/// Receives the share done, 0 to 1, on the working thread.
using ProgressFn = std::function<void(double)>;

/// Longest clip reversed, seconds (five minutes, with half a second of slack for rounded lengths).
inline constexpr double LONGEST_SECONDS = 300.5;

/// Frames read and written as one chunk for a picture of `frame_bytes` bytes at `fps` frames per second: about one
/// second of frames and at most 256 MiB of them, at least one frame.
[[nodiscard]] std::size_t chunk_frames(std::size_t frame_bytes, double fps);

/// Writes `output` (H.264 in MP4, with the clip's sound reversed when it has sound) playing `source` backwards:
/// output frame m shows the source at max(L − (m + 1) / r, 0) for a clip of L seconds at r frames per second,
/// upright as the clip is shown. The length of the new file in seconds, or one sentence: "The clip has no
/// picture.", "The clip has no length.", "The clip is longer than 5 minutes.", "The reverse was stopped." (once
/// `cancel` is set), "A frame of the clip couldn't be read." or the writer's. No file is left at `output` on
/// failure. Blocks the calling thread until done; progress comes on it.
[[nodiscard]] tl::expected<double, MediaError> reverse_video_file(const std::filesystem::path& source,
                                                                  const std::filesystem::path& output,
                                                                  const ProgressFn& progress,
                                                                  const std::atomic<bool>& cancel);

}  // namespace kavro_media::reverse

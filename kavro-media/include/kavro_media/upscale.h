// Upscaled copies of low-resolution video clips: a new MP4 of the same length whose frames a super-resolution
// model enlarged (the short side to 1080 pixels, never more than four times), blended with a plain resample by the
// chosen strength, and the clip's sound copied. Made on a worker thread, frame by frame.
#pragma once

#include "kavro_media/error.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kavro_media::upscale {

/// Receives the share done, 0 to 1, on the working thread.
using ProgressFn = std::function<void(double)>;

/// The model: an RGBA frame of w × h pixels to one of exactly 4w × 4h, or its error (a sentence of its own).
using ModelFn = std::function<tl::expected<std::vector<std::uint8_t>, MediaError>(std::span<const std::uint8_t>,
                                                                                  std::uint32_t, std::uint32_t)>;

/// Longest clip upscaled, seconds (three minutes, with half a second of slack for rounded lengths).
inline constexpr double LONGEST_SECONDS = 180.5;

/// The copy's size for a clip of `width` × `height`: the short side brought to 1080 pixels, at most four times
/// larger, each side rounded, made even and at least 2.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> upscaled_size(std::uint32_t width, std::uint32_t height);

/// `rgba` (w × h) resampled to `new_w` × `new_h`, fully opaque: box means where it shrinks on either side, else
/// bilinear with pixel centres aligned. Empty for a zero side.
[[nodiscard]] std::vector<std::uint8_t> resize(std::span<const std::uint8_t> rgba, std::uint32_t w, std::uint32_t h,
                                               std::uint32_t new_w, std::uint32_t new_h);

/// Writes `output` (H.264 in MP4, with the clip's sound when it has sound) showing `source` upscaled: each frame
/// is `strength` (0 to 1) of the model's picture and the rest a plain resample; at 0 the model is not run. The new
/// file's length in seconds, or one sentence: "The clip has no picture.", "The clip has no length.", "AI upscale
/// works on clips up to 3 minutes.", "This clip is already HD — AI upscale is for low-quality clips (under 720p).",
/// "The upscale was stopped." (once `cancel` is set), "A frame of the clip couldn't be read.", the model's or the
/// writer's. No file is left at `output` on failure. Blocks the calling thread until done.
[[nodiscard]] tl::expected<double, MediaError> upscale_video_file(const std::filesystem::path& source,
                                                                  const std::filesystem::path& output,
                                                                  const ModelFn& model, const ProgressFn& progress,
                                                                  double strength, const std::atomic<bool>& cancel);

}  // namespace kavro_media::upscale

// Playback copies: what decides whether a clip plays badly in the preview (its codec, how far apart its key frames
// lie, its displayed size), and the copy the player plays in its place: H.264 only, without sound, optionally made
// smaller, with key frames at a short fixed interval.
#pragma once

#include "kavro_media/error.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kavro_media::proxy {

/// The facts of a clip's video stream that decide whether it needs a copy.
struct PlayFacts {
    std::string codec;        ///< FFmpeg's short codec name ("h264", "hevc", "prores" …)
    double key_gap = 0;       ///< seconds: the longest stretch between key frames found (to the end, when read there)
    std::uint32_t width = 0;  ///< as displayed (a quarter-turned stream has its sides exchanged)
    std::uint32_t height = 0;
};

/// Key frames whose times are read at most; a long file is not read to its end.
inline constexpr std::size_t KEY_TIMES_READ = 40;

/// The facts of the best video stream of `path`; none when the file cannot be opened, has no video or no decoder
/// for it. Reads packets (no pictures are decoded) until KEY_TIMES_READ key frames were seen.
[[nodiscard]] std::optional<PlayFacts> play_facts(const std::filesystem::path& path);

/// Receives the share done, 0 to 1, on the working thread.
using ProgressFn = std::function<void(double)>;

/// The message of a copy stopped by its cancel flag.
inline constexpr std::string_view STOPPED = "The copy was stopped.";

/// Writes the playback copy of `source` at `copy`: with `small`, its short side `short_side` pixels, else at full
/// size (even sides); H.264 in MP4, no sound, a key frame every `key_seconds`. "The clip has no picture.", "The
/// clip has no length.", STOPPED, "A frame of the clip couldn't be read." or the writer's message; no file is
/// left at `copy` on failure. Blocks the calling thread until done.
[[nodiscard]] tl::expected<void, MediaError> make_copy(const std::filesystem::path& source,
                                                       const std::filesystem::path& copy, bool small,
                                                       std::uint32_t short_side, const ProgressFn& progress,
                                                       double key_seconds, const std::atomic<bool>& cancel);

}  // namespace kavro_media::proxy

// Cutting a window out of a video without re-encoding: the compressed packets of its video stream, from the
// key frame at or before the window's start up to its end, copied into a new MP4.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_media::trim {

/// A video file on this computer.
struct TrimFile {
    std::filesystem::path path;
    bool operator==(const TrimFile&) const = default;
};

/// A video file on the web, read over https through the guard proxy at `proxy` ("http://127.0.0.1:{port}"), only
/// the parts the window needs. The certificate is always checked: against `ca_file` when given, else the system's
/// store. A stall of 20 seconds ends the read.
struct TrimWeb {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers{};  ///< sent with every request
    std::string proxy;
    std::filesystem::path ca_file{};
    bool operator==(const TrimWeb&) const = default;
};

/// Where a clip is read from.
using TrimSource = std::variant<TrimFile, TrimWeb>;

/// The window actually cut, after clamping to the clip, and the size of the written file.
struct Trimmed {
    double start = 0;         ///< seconds of the source
    double end = 0;           ///< seconds of the source
    std::uint64_t bytes = 0;  ///< size of the written file; 0 when it cannot be read back
    bool operator==(const Trimmed&) const = default;
};

enum class TrimError {
    CannotCopy,  ///< the output cannot be made or written
    Unreadable,  ///< the source cannot be opened or read, has no video, or gives no packet in the window
    TooShort,    ///< the window, clamped to the clip, is shorter than half a second
    Aborted,     ///< the cancel flag was set
};

/// The short code a failure is shown under: "cannot-copy", "unreadable", "too-short" or "aborted".
[[nodiscard]] std::string_view code_of(TrimError error);

/// Shortest window cut, seconds.
inline constexpr double SHORTEST_SECONDS = 0.5;

/// Writes `output` (MP4, its index at the front) holding the source's best video stream from `start` to `end`
/// seconds, packets unchanged and the sound left out. The copy starts at the key frame at or before `start`, so its
/// first frames may carry negative times. Nothing is left at `output` when it fails, and no temporary file either
/// unless the final rename fails. Blocks the calling thread; `cancel` is read at the start and before each packet.
/// `progress`, when given, is set after each packet written to the share of the window copied so far (0 to 1).
[[nodiscard]] tl::expected<Trimmed, TrimError> trim_clip(const TrimSource& source, const std::filesystem::path& output,
                                                         const std::atomic<bool>& cancel, double start, double end,
                                                         std::atomic<float>* progress = nullptr);

}  // namespace kavro_media::trim

// Sound recorded with a screen recording: the microphone or what the computer plays (the monitor of its output),
// read from the sound server on the recorder's own thread and kept on the recording's timeline by its pause
// clock, then written as a 16-bit WAV file beside the video.
#pragma once

#include "kavro_capture/capture.h"
#include "kavro_capture/clock.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kavro_capture::sound {

/// What to record.
struct Spec {
    /// The sound server's source: empty for the default microphone, `SYSTEM_SOUND` for what the computer plays,
    /// else a source's name.
    std::string source;
    std::uint32_t rate = 48'000;
    std::uint8_t channels = 2;
};

/// The source name of what the computer plays: the monitor of the default output.
inline constexpr std::string_view SYSTEM_SOUND = "@DEFAULT_MONITOR@";

/// A finished take.
struct Take {
    std::filesystem::path file;
    double duration = 0.0;  ///< seconds of sound written
    double start = 0.0;     ///< timeline time of its first sample
};

/// A running sound recording. `stop` is called once.
class Recorder {
  public:
    Recorder(Recorder&&) noexcept;
    Recorder& operator=(Recorder&&) noexcept;
    ~Recorder();

    /// The failure that ended the reading (the sound server went away), or none.
    [[nodiscard]] std::optional<std::string> error() const;
    /// Seconds of sound kept so far.
    [[nodiscard]] double seconds() const;
    /// Stops reading and writes what was kept into `file` (a WAV file).
    [[nodiscard]] tl::expected<Take, CaptureError> stop(const std::filesystem::path& file);

    struct Impl;
    explicit Recorder(std::unique_ptr<Impl> impl);

  private:
    std::unique_ptr<Impl> impl_;
};

/// Connects to the sound server and starts reading; samples read while `clock` is paused (or before it starts)
/// are left out. "There's no sound server to record from (…)" when none answers.
[[nodiscard]] tl::expected<Recorder, CaptureError> start(Spec spec, std::shared_ptr<clock::SharedClock> clock);

}  // namespace kavro_capture::sound

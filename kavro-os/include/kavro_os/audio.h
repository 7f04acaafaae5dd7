#pragma once
// Sound output to an audio device. Code above this layer sees devices by name and an output stream driven by a
// render function on the system's audio thread; no SDL type is included here.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_os/error.h"

namespace kavro_os::audio {

/// What a stream plays: 32-bit float samples, interleaved by channel.
struct Format {
    std::uint32_t rate = 48000;  ///< frames per second
    int channels = 2;
};

/// Fills one buffer of interleaved samples (`out.size()` = frames × channels). Runs on the audio thread: it must
/// not block, allocate or throw.
using Render = std::function<void(std::span<float> out, int channels)>;

/// An open, started output stream; closed (and its render function no longer called) when destroyed.
class Stream {
  public:
    virtual ~Stream() = default;
    /// The format the device plays; the render function fills buffers of it.
    [[nodiscard]] virtual Format format() const = 0;
    /// The device's name; empty for the system's default output.
    [[nodiscard]] virtual std::string device() const = 0;
    /// Whether the device went away (unplugged, its server stopped): the stream plays nothing any more.
    [[nodiscard]] virtual bool lost() const = 0;
};

/// The system's audio outputs. Calls may come from any thread (an open takes long enough that the editor makes it on
/// a worker); a stream's `lost` is cheap enough for every frame.
class Output {
  public:
    virtual ~Output() = default;
    /// Names of the devices that can output, in the system's order, without names that cannot be read.
    [[nodiscard]] virtual std::vector<std::string> output_names() = 0;
    /// Opens and starts a stream of 32-bit float samples on the named device, or on the system's default output
    /// when `device` is none or names no device. The error is one sentence.
    [[nodiscard]] virtual tl::expected<std::unique_ptr<Stream>, PlatformError> open(
        const std::optional<std::string>& device, Render render) = 0;
};

/// The system's outputs through SDL2 audio. `SDL_AUDIODRIVER=dummy` gives one default device that consumes
/// samples at the real rate and plays nothing (tests).
[[nodiscard]] std::unique_ptr<Output> system_output();

}  // namespace kavro_os::audio

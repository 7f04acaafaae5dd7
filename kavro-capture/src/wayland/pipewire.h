// Pictures of one PipeWire video stream (the portal's screen cast), read on PipeWire's own thread and handed out
// as RGBA with the host time they arrived at.
#pragma once

#include "kavro_capture/capture.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_capture::pipewire {

struct Picture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double host_time = 0.0;
};

class Feed {
  public:
    /// Connects through `fd` (taken: closed by the feed) and asks node `node` for raw pictures.
    [[nodiscard]] static tl::expected<std::unique_ptr<Feed>, CaptureError> open(int fd, std::uint32_t node);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    /// The picture that came after the last one taken, waiting up to `seconds` for it; none when none came.
    [[nodiscard]] std::optional<Picture> next(double seconds);
    /// Why the stream ended, once it has.
    [[nodiscard]] std::optional<std::string> error() const;

    struct Impl;

  private:
    explicit Feed(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_capture::pipewire

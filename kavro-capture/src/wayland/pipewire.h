// Pictures of one PipeWire video stream (the portal's screen cast), copied on PipeWire's own thread into a queue
// of bounded length and handed out in the stream's byte order with the host time they arrived at.
#pragma once

#include "kavro_capture/capture.h"
#include "kavro_media/encode.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_capture::pipewire {

struct Picture {
    std::vector<std::uint8_t> pixels;  ///< rows packed, four bytes a pixel in `order`
    kavro_media::encode::PixelOrder order = kavro_media::encode::PixelOrder::Rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double host_time = 0.0;
};

/// What became of the stream's pictures.
struct FeedCounts {
    std::uint64_t arrived = 0;     ///< pictures the stream sent
    std::uint64_t queue_full = 0;  ///< pictures left out because the queue was full
    std::uint64_t queue_peak = 0;  ///< the most pictures waiting at once
    std::uint64_t timed = 0;       ///< pictures that carried the desktop's time stamp
    std::uint64_t skipped = 0;     ///< pictures the desktop numbered but that never came (gaps in its numbers)
};

class Feed {
  public:
    /// Connects through `fd` (taken: closed by the feed) and asks node `node` for raw pictures; at most
    /// `queue_bytes` of them wait to be taken (at least two pictures).
    [[nodiscard]] static tl::expected<std::unique_ptr<Feed>, CaptureError> open(int fd, std::uint32_t node,
                                                                                std::size_t queue_bytes);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    /// The oldest picture not taken yet, waiting up to `seconds` for one; none when none came.
    [[nodiscard]] std::optional<Picture> next(double seconds);
    /// Gives a taken picture's bytes back for the stream's next pictures (no new memory for each).
    void give_back(std::vector<std::uint8_t> pixels);
    [[nodiscard]] FeedCounts counts() const;
    /// Why the stream ended, once it has.
    [[nodiscard]] std::optional<std::string> error() const;

    struct Impl;

  private:
    explicit Feed(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_capture::pipewire

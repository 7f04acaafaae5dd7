// The opened output file behind `encode::Output`.
#pragma once

#include "detail/av.h"
#include "kavro_media/encode.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_media::encode {

class Output {
  public:
    /// Makes the muxer context for `path` and opens the file for writing (file protocol only); failures are
    /// "The file" errors.
    [[nodiscard]] static tl::expected<Output, MediaError> create(const std::filesystem::path& path, const char* muxer);

    /// Writes one encoded packet into the file, interleaved with the other streams' (`av_interleaved_write_frame`).
    /// Streams may write from threads of their own: the writes are taken in turn.
    [[nodiscard]] int write(AVPacket* packet);
    /// A failed write or close of the file as a person reads it: the folder's refusal or the full disk in the
    /// sentence every refused write gives, else "{stage}: {FFmpeg's words}".
    [[nodiscard]] MediaError failed(std::string_view stage, int r) const;

    std::filesystem::path folder;  ///< where the file is

    detail::OutputPtr ctx;
    bool global_headers = false;
    std::unique_ptr<std::mutex> writing = std::make_unique<std::mutex>();
};

/// The decoding time a video packet is written with, in the encoder's frame ticks: its own when the muxer can take
/// it (set, not after its presentation time `pts`, after the previous packet's `last_dts`, and at most
/// `frames_sent` ticks before `pts`, since no encoder holds back more frames than it was given), else one tick
/// after the previous packet's (the first packet: `pts` − `frames_sent`). libx265 leaves the decoding times of
/// an encode shorter than its B-frame delay undefined (a delay it never measured), which the MP4 muxer refuses.
[[nodiscard]] std::int64_t usable_dts(std::int64_t pts, std::int64_t dts, std::optional<std::int64_t> last_dts,
                                      std::int64_t frames_sent);

}  // namespace kavro_media::encode

// The opened output file behind `encode::Output`.
#pragma once

#include "detail/av.h"
#include "kavro_media/encode.h"

#include <filesystem>
#include <string>

namespace kavro_media::encode {

class Output {
  public:
    /// Makes the muxer context for `path` and opens the file for writing (file protocol only); failures are
    /// "The file" errors.
    [[nodiscard]] static tl::expected<Output, std::string> create(const std::filesystem::path& path, const char* muxer);

    detail::OutputPtr ctx;
    bool global_headers = false;
};

}  // namespace kavro_media::encode

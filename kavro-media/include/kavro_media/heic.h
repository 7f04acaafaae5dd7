// The platform's HEIC picture converter. On a Mac the system converts HEIC to JPEG; here FFmpeg is asked, and
// where it cannot read the picture the conversion gives nothing.
#pragma once

#include <filesystem>

namespace kavro_media::heic {

class Converter {
  public:
    virtual ~Converter() = default;
    /// Writes a JPEG of the HEIC picture at `input` to `output`; false when that cannot be done.
    [[nodiscard]] virtual bool to_jpeg(const std::filesystem::path& input, const std::filesystem::path& output) = 0;
};

/// The converter of this platform.
[[nodiscard]] Converter& platform();

}  // namespace kavro_media::heic

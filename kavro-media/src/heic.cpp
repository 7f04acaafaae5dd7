#include "kavro_media/heic.h"

#include "detail/files.h"
#include "detail/image.h"
#include "kavro_media/decode.h"
#include "kavro_media/probe.h"

namespace kavro_media::heic {

namespace {

// Reads the picture with FFmpeg's demuxers and decoders and writes it as a JPEG; FFmpeg 5.1 reads HEIF
// image items of no kind, so phone pictures give false here.
class FfmpegConverter final : public Converter {
  public:
    bool to_jpeg(const std::filesystem::path& input, const std::filesystem::path& output) override {
        auto reader = decode::VideoReader::open(input, 16384, 16384, decode::Decoding::SoftwareOnly);
        if (!reader) return false;
        const decode::Frame* f = reader->frame_at(0);
        if (f == nullptr) return false;
        picture::Picture p{f->rgba, f->width, f->height};
        auto jpeg = detail::encode_jpeg(p, 92);
        if (!jpeg) return false;
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(jpeg->data()), jpeg->size());
        return detail::write_atomically(output, bytes).has_value();
    }
};

}  // namespace

Converter& platform() {
    static FfmpegConverter converter;
    return converter;
}

}  // namespace kavro_media::heic

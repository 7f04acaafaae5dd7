#include "kavro_media/picture.h"

#include "detail/image.h"
#include "kavro_media/probe.h"

#include <cmath>

namespace kavro_media::picture {

using namespace kavro_media::detail;

std::optional<Picture> load_picture(std::span<const std::uint8_t> bytes, std::uint32_t max_height) {
    auto format = format_of_bytes(bytes);
    if (!format) return std::nullopt;
    auto pic = decode_image(bytes, *format);
    if (!pic) return std::nullopt;
    if (pic->height > max_height) {
        double w = std::round(static_cast<double>(max_height) * pic->width / pic->height);
        auto width = std::max<std::uint32_t>(static_cast<std::uint32_t>(w), 1);
        return resize_triangle(*pic, width, max_height);
    }
    return pic;
}

std::optional<Picture> load_thumb(const ThumbSource& source, std::uint32_t max_height) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (const auto* d = std::get_if<DataUrl>(&source)) {
        bytes = probe::data_url_bytes(d->text);
    } else if (const auto* f = std::get_if<LocalFile>(&source)) {
        bytes = read_file(f->path, probe::MAX_MEDIA_BYTES);
    }
    if (!bytes) return std::nullopt;
    return load_picture(*bytes, max_height);
}

}  // namespace kavro_media::picture

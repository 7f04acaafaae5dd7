/*
 * Turns encoded image bytes into RGBA pictures, fits them to a size and encodes them again. The
 * format is found from the bytes themselves, and loading yields nothing when reading, recognising
 * or decoding fails. The sizing functions return a new picture and leave their input as it was.
 */
#include "kavro_media/picture.h"

#include "detail/image.h"
#include "kavro_media/probe.h"

#include <algorithm>
#include <cmath>

namespace kavro_media::picture {

using namespace kavro_media::detail;

// Only ever shrinks: a picture within max_height comes back at its own size. Otherwise the width
// follows the ratio, so 4000x3000 with a limit of 300 becomes 400x300, and a very narrow picture
// keeps at least one column.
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

std::optional<Picture> read_picture(const std::filesystem::path& path) {
    auto bytes = read_file(path, probe::MAX_MEDIA_BYTES);
    if (!bytes) return std::nullopt;
    auto format = format_of_bytes(*bytes);
    if (!format) return std::nullopt;
    return decode_image(*bytes, *format);
}

// Covers the whole target and crops the overflow evenly from both sides. For 400x300 into 100x100
// the larger ratio, 1/3, wins: the picture becomes 133x100, and 100 columns are kept from column
// 16.
Picture fill(const Picture& p, std::uint32_t width, std::uint32_t height) {
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    if (p.width == 0 || p.height == 0 || p.rgba.size() < std::size_t{p.width} * p.height * 4) {
        return resize(p, width, height, Filter::Triangle);  // an empty picture of the size
    }
    const double scale = std::max(static_cast<double>(width) / p.width, static_cast<double>(height) / p.height);
    const auto side = [&](std::uint32_t s) {
        return static_cast<std::uint32_t>(std::clamp(std::round(s * scale), 1.0, 1e9));
    };
    const Picture scaled = resize(p, side(p.width), side(p.height), Filter::Lanczos3);
    // The crop never exceeds the scaled picture, so the row copies stay inside it; the last resize
    // makes up any difference from the size asked for.
    const std::uint32_t cw = std::min(width, scaled.width), ch = std::min(height, scaled.height);
    const std::uint32_t x0 = (scaled.width - cw) / 2, y0 = (scaled.height - ch) / 2;
    Picture cropped{std::vector<std::uint8_t>(std::size_t{cw} * ch * 4), cw, ch};
    for (std::uint32_t y = 0; y < ch; ++y) {
        // Rows are copied one by one because the two pictures have different row lengths.
        const auto* from = &scaled.rgba[((std::size_t{y0} + y) * scaled.width + x0) * 4];
        std::copy_n(from, std::size_t{cw} * 4, &cropped.rgba[std::size_t{y} * cw * 4]);
    }
    return resize(cropped, width, height, Filter::Triangle);
}

// Stretches to exactly this size without keeping the ratio, unlike fill.
Picture scaled(const Picture& p, std::uint32_t width, std::uint32_t height) {
    return resize(p, std::max(width, 1u), std::max(height, 1u), Filter::Triangle);
}

std::optional<std::string> jpeg(const Picture& p, int quality) { return encode_jpeg(p, std::clamp(quality, 1, 100)); }

std::optional<std::vector<std::uint8_t>> png(const Picture& p) { return encode_png(p); }

}  // namespace kavro_media::picture

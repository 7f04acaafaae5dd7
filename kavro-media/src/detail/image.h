// The picture codec facility: format recognition, header-only size reading, decoding to RGBA, the triangle
// resize, JPEG encoding at a quality, and base64.
#pragma once

#include "kavro_media/picture.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct AVFrame;

namespace kavro_media::detail {

enum class ImageFormat { Jpeg, Png, Webp, Gif, Bmp, Tiff };

/// The format by a lower-case canonical extension ("jpg", "png", "webp").
[[nodiscard]] std::optional<ImageFormat> format_of_ext(std::string_view ext);
/// The format by the first bytes.
[[nodiscard]] std::optional<ImageFormat> format_of_bytes(std::span<const std::uint8_t> bytes);

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Width and height from the header of a JPEG, PNG or WebP file, reading no more than the header needs.
[[nodiscard]] std::optional<Size> header_size(const std::filesystem::path& path, ImageFormat format);

/// Decodes the first picture of `bytes` in `format` into RGBA. Pictures larger than the decoder bound fail.
[[nodiscard]] std::optional<picture::Picture> decode_image(std::span<const std::uint8_t> bytes, ImageFormat format);

/// Resampling filters: triangle (bilinear), Catmull-Rom (cubic) and Lanczos with three lobes, each widened when
/// shrinking.
enum class Filter { Triangle, CatmullRom, Lanczos3 };

/// Resizes to exactly `width` × `height` (each at least 1) with `filter`.
[[nodiscard]] picture::Picture resize(const picture::Picture& p, std::uint32_t width, std::uint32_t height,
                                      Filter filter);

/// One resize, from `from_width` × `from_height` to `width` × `height` (each at least 1) with one filter, its
/// filter taps worked out once for many pictures.
class Resampler {
  public:
    Resampler(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t width, std::uint32_t height,
              Filter filter);
    /// The resized picture of the source size that is transparent black except for `window`, whose top left
    /// corner is at (`x0`, `y0`): only the window's pixels are read, so a small window of a huge picture costs what
    /// the window holds.
    [[nodiscard]] picture::Picture window(const picture::Picture& window, std::uint32_t x0, std::uint32_t y0) const;

    /// Per output coordinate: the first source index and the normalised weights of the filter.
    struct Taps {
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> count;
        std::vector<float> weights;  ///< `max_taps` per output coordinate
        std::size_t max_taps = 0;
    };

  private:
    std::uint32_t from_width_, from_height_, width_, height_;
    Taps x_, y_;
};

/// Resizes to exactly `width` × `height` (each at least 1) with a triangle filter, widened when shrinking.
[[nodiscard]] picture::Picture resize_triangle(const picture::Picture& p, std::uint32_t width, std::uint32_t height);

/// Converts a decoded frame of any pixel format to packed RGBA at its own size; none when it has no area.
[[nodiscard]] std::optional<picture::Picture> to_rgba(const AVFrame* frame);

/// The size that fits a picture into `box` × `box` without enlarging: each side round(factor × side), at least 1.
[[nodiscard]] Size fit_box(std::uint32_t width, std::uint32_t height, std::uint32_t box);

/// A baseline JPEG of the picture's colour channels (alpha dropped) at a quality from 1 to 100.
[[nodiscard]] std::optional<std::string> encode_jpeg(const picture::Picture& p, int quality);

/// PNG writing: a big-endian number, one chunk with its CRC, and the picture's rows filtered and deflated.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v);
void put16(std::vector<std::uint8_t>& out, std::uint16_t v);
void png_chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> png_rows(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                                std::uint32_t height);
/// An 8-bit RGBA PNG of the picture; none when it holds fewer bytes than its size needs.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_png(const picture::Picture& p);

/// "data:image/jpeg;base64," and the base64 of a JPEG at quality 70 of the picture.
[[nodiscard]] std::optional<std::string> jpeg_data_url(const picture::Picture& p);

/// The whole file, at most `limit` bytes; none when it cannot be read or is larger.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path,
                                                                 std::uint64_t limit);

}  // namespace kavro_media::detail

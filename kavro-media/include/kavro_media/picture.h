// Still pictures for the interface: decoding picture bytes into RGBA at a bounded height, and loading a
// thumbnail from where a visual keeps it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kavro_media::picture {

/// A decoded still picture: RGBA, 8 bits per channel, rows packed without padding, top row first.
struct Picture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Picture&) const = default;
};

/// Where a visual's thumbnail comes from: a "data:" URL text, a kept local file, or a web address (which is
/// never downloaded here).
struct DataUrl {
    std::string text;
};
struct LocalFile {
    std::filesystem::path path;
};
struct WebAddress {
    std::string url;
};
using ThumbSource = std::variant<DataUrl, LocalFile, WebAddress>;

/// Decodes picture bytes (format recognised from the contents) and scales a picture taller than
/// `max_height` down to that height with a triangle filter, keeping its aspect ratio. None on any failure.
[[nodiscard]] std::optional<Picture> load_picture(std::span<const std::uint8_t> bytes, std::uint32_t max_height);

/// The bytes of a data URL or of a local file, through `load_picture`; a web address gives none.
[[nodiscard]] std::optional<Picture> load_thumb(const ThumbSource& source, std::uint32_t max_height);

/// A whole picture file decoded at its own size (JPEG, PNG, WebP, GIF, BMP, TIFF); none when it cannot be read
/// or decoded, or is larger than the media size limit.
[[nodiscard]] std::optional<Picture> read_picture(const std::filesystem::path& path);

/// The picture scaled to fill `width` × `height` (each at least 1) keeping its proportions (Lanczos, three
/// lobes), the overflow cut evenly from both sides, then resampled to exactly that size (triangle filter).
[[nodiscard]] Picture fill(const Picture& p, std::uint32_t width, std::uint32_t height);

/// The picture resampled to exactly `width` × `height` (each at least 1) with a linear (triangle) filter.
[[nodiscard]] Picture scaled(const Picture& p, std::uint32_t width, std::uint32_t height);

/// A baseline JPEG of the colour channels (alpha dropped) at a quality from 1 to 100; none when the picture holds
/// fewer bytes than its size needs or the encoder fails.
[[nodiscard]] std::optional<std::string> jpeg(const Picture& p, int quality);

/// An 8-bit RGBA PNG of the picture; none when it holds fewer bytes than its size needs.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> png(const Picture& p);

}  // namespace kavro_media::picture

// Sticker files: any supported still or animated picture read into one sheet of RGBA frames with their
// durations, and a sequence of pictures written as one looping animated PNG.
#pragma once

#include "kavro_media/error.h"
#include "kavro_media/picture.h"

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_media::stickers {

/// Sheets live for as long as the program runs, so one is bounded: at most this many frames…
inline constexpr std::size_t MAX_FRAMES = 180;
/// …each at most this many pixels wide.
inline constexpr std::uint32_t MAX_WIDTH = 384;

/// A sticker's frames, all of one size, each shown for its duration (seconds, above 0).
struct StickerSheet {
    std::vector<picture::Picture> frames;
    std::vector<double> durations;
    std::uint32_t width = 0;   ///< the first frame's width as the file holds it, before fitting
    std::uint32_t height = 0;  ///< the first frame's height as the file holds it
    bool operator==(const StickerSheet&) const = default;
};

/// The sheet of a GIF, WebP, PNG/APNG or still picture file. Long animations keep every n-th frame and lengthen the
/// kept ones so the total stays about the same. Fails with one sentence when the file cannot be read or decoded,
/// has no frames or its first frame has no area ("This sticker couldn’t be read."), and, before any frame is
/// decoded, when the animation's frames hold too many pixels to decode and fit in a few seconds ("This animation
/// has too many large frames to use as a sticker.").
[[nodiscard]] tl::expected<StickerSheet, MediaError> read_sticker(const std::filesystem::path& path);

/// `read_sticker` over the bytes of a file.
[[nodiscard]] tl::expected<StickerSheet, MediaError> sheet_of(std::span<const std::uint8_t> bytes);

/// The frame shown `seconds` into the animation: times past the end wrap around, or hold the last frame when the
/// sticker plays `once`. The sheet must have a frame.
[[nodiscard]] std::size_t frame_at(const StickerSheet& sheet, double seconds, bool once);

/// Whether `read_sticker` reads an animated PNG of `count` full frames of `width` × `height`: it refuses one whose
/// frames hold too many pixels to decode and fit in a few seconds.
[[nodiscard]] bool readable_animation(std::size_t count, std::uint32_t width, std::uint32_t height);

/// The most pixels a picture made into a frame by `fitted` may have: it is decoded whole before it is fitted, and a
/// small file can hold a picture of any size.
inline constexpr std::uint64_t MAX_FRAME_PIXELS = 16'000'000;

/// A picture's size in pixels.
struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

/// The size of the JPEG, PNG or WebP picture at `path` (the format follows the file's extension), from its header
/// alone; none when it cannot be read or has no area.
[[nodiscard]] std::optional<PictureSize> picture_size(const std::filesystem::path& path);

/// A `width` × `height` RGBA frame showing the picture at `path` fitted inside it (enlarged or reduced, centred,
/// transparent around it); none when it cannot be opened or decoded, or when its header gives it more than
/// `MAX_FRAME_PIXELS` (then nothing is decoded). The format follows the file's extension.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> fitted(const std::filesystem::path& path, std::uint32_t width,
                                                              std::uint32_t height);

/// Gives frame `i` of an animation as `width` × `height` RGBA bytes, none when that picture cannot be read.
using FrameSource = std::function<std::optional<std::vector<std::uint8_t>>(std::uint32_t i)>;

/// The bytes of a looping animated PNG of `count` full frames of `width` × `height` at `fps` frames per second
/// (1 when 0, at most 50); `progress` hears the number of frames written after each one. The first failing frame
/// stops it with one sentence.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, MediaError> encode(
    std::uint32_t width, std::uint32_t height, std::uint32_t fps, std::uint32_t count, const FrameSource& frames,
    const std::function<void(std::uint32_t)>& progress = {});

}  // namespace kavro_media::stickers

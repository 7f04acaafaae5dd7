// GIF animations read through giflib, one frame at a time. Each frame is composed onto a canvas that covers only
// the part of the logical screen the frames draw on, and only inside its own rectangle: a frame costs the pixels it
// holds, never the size of the screen, which a file of a few bytes can declare as 65535 × 65535.
#pragma once

#include "kavro_media/picture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kavro_media::detail::gif {

/// A rectangle of the logical screen.
struct Rect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Rect&) const = default;
};

/// What a walk over a GIF's records finds without decoding any pixel.
struct Outline {
    std::uint32_t width = 0;  ///< the logical screen
    std::uint32_t height = 0;
    std::size_t frames = 0;    ///< frames whose data is complete, up to the first damaged record
    std::uint64_t pixels = 0;  ///< the frames' own rectangles summed: what decoding them costs
    Rect drawn;                ///< the smallest part of the screen holding every frame's visible pixels
    bool operator==(const Outline&) const = default;
};

/// The outline of a GIF file; none when it is no GIF or holds no complete frame.
[[nodiscard]] std::optional<Outline> outline(std::span<const std::uint8_t> bytes);

/// Gives each composed frame: the `drawn` part of the screen as RGBA (transparent where nothing was drawn) and the
/// frame's delay in milliseconds. False stops the reading.
using FrameSink = std::function<bool(const picture::Picture& drawn, double delay_ms)>;

/// Composes the first `outline.frames` frames in order over a transparent screen, with their transparency and
/// disposal, giving each to `sink`. False when a frame cannot be decoded or the sink stops.
[[nodiscard]] bool play(std::span<const std::uint8_t> bytes, const Outline& outline, const FrameSink& sink);

}  // namespace kavro_media::detail::gif

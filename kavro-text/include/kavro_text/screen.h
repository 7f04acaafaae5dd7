// The pictures of a screen recording's extras that need the 2D canvas: the recorded pointer with its click ring,
// motion ghosts and sway, the keystroke badge and the device frame. Each is a small sprite placed in the frame.
#pragma once

#include "kavro_text/fonts/book.h"
#include "kavro_text/live.h"

#include <kavro_render/screen.h>

#include <cstdint>
#include <optional>

namespace kavro_text::canvas {
class Canvas;
}

namespace kavro_text::screen {

namespace rs = kavro_render::screen;

/// The pointer sprite around its tip; none when it would be more than 4000 pixels a side.
[[nodiscard]] std::optional<live::LiveRaster> raster_pointer(const rs::PointerDraw& draw,
                                                             const fonts::book::BookPtr& fonts);
/// The keystroke badge, centred near the top or bottom edge of a width × height frame; none when it does not fit.
[[nodiscard]] std::optional<live::LiveRaster> raster_keys(const rs::KeysDraw& draw, const fonts::book::BookPtr& fonts,
                                                          std::uint32_t width, std::uint32_t height);
/// The device frame around the recording's screen, cut to the frame; none when it lies outside it.
[[nodiscard]] std::optional<live::LiveRaster> raster_device(const rs::DeviceDraw& draw,
                                                            const fonts::book::BookPtr& fonts, std::uint32_t width,
                                                            std::uint32_t height);
/// Replaces the canvas's path with the arrow outline (19 units tall, `size` pixels) whose tip is at (x, y).
void arrow_path(canvas::Canvas& canvas, double x, double y, double size, double squash);

/// Installs the painters above as the renderer's, drawing with the installed text world's fonts.
void install_painters();

}  // namespace kavro_text::screen

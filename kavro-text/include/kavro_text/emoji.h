// Emoji as colour pictures from the system's colour emoji font: stickers, picker tiles and the sign-in screen.
#pragma once

#include "kavro_text/fonts/face.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavro_text::emoji {

/// A straight-alpha RGBA picture, rows top to bottom, packed.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The system's colour emoji face, loaded on the first call (thread-safe) and kept for the process; null when
/// the font cannot be found or read (not looked for again).
[[nodiscard]] fonts::face::FacePtr face();

/// The pixel size an emoji is drawn at in a square of `size`: 0.8 of it, rounded.
[[nodiscard]] std::uint32_t pixel_size(std::uint32_t size);

/// One emoji text (a single emoji, which may be a sequence such as a flag, a skin tone or a joined family) as a
/// `size` × `size` picture, centred. None when there is no emoji face or no glyph of the text has a colour
/// bitmap.
[[nodiscard]] std::optional<Picture> draw_emoji(std::string_view text, std::uint32_t size);

}  // namespace kavro_text::emoji

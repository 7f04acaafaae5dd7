// GIF files written byte by byte at test time, so that a test controls every field a decoder sees: frame
// rectangles, disposal, transparency, interlacing and local palettes, on screens of any size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace media_test::gif_file {

using Colour = std::array<std::uint8_t, 3>;

/// What a frame leaves behind for the next one, as the file stores it.
enum class Disposal : std::uint8_t { Unspecified = 0, Keep = 1, Background = 2, Previous = 3 };

struct Frame {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::vector<std::uint8_t> indices;  ///< width × height palette indices, top row first; empty means all 0
    std::uint16_t delay_cs = 10;        ///< hundredths of a second
    Disposal disposal = Disposal::Keep;
    std::optional<std::uint8_t> transparent;
    bool interlaced = false;
    std::vector<Colour> palette;  ///< the frame's own palette when not empty
    /// How many pixels the data codes: fewer than width × height gives data that ends before the frame does.
    std::optional<std::size_t> coded;
};

struct File {
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::vector<Colour> palette = {Colour{0, 0, 0}, Colour{255, 255, 255}};  ///< global; empty for none
    std::vector<Frame> frames;
};

/// The bytes of a GIF89a file. Pixel data is LZW-coded without compressing (a clear code before the table
/// would grow), which every decoder reads.
[[nodiscard]] std::string bytes(const File& file);

}  // namespace media_test::gif_file

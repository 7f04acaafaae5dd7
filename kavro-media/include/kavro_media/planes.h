// Bands of rows of a 4:2:0 picture (8-bit planes, BT.709 limited range: what `VideoReader::planes_at` gives and
// `VideoWriter::push_planes` takes) converted into RGBA and back with the reader's and the writer's own
// conversions: a band changed in RGBA and put back is what reading the whole picture into RGBA, changing it the
// same way and writing it would have made of those rows, away from the band's first and last few rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kavro_media::planes {

/// Converts bands; keeps its scalers for the last band sizes. One converter is used by one thread at a time.
class Bands {
  public:
    Bands();
    ~Bands();
    Bands(Bands&&) noexcept;
    Bands& operator=(Bands&&) noexcept;

    /// RGBA (width × rows × 4 bytes) of rows [y0, y0 + rows) of `yuv`, a whole width × height picture (Y, then
    /// U, then V, rows without padding); `width`, `y0` and `rows` even, so that the band holds whole chroma
    /// samples (the reader's conversion leaves the last column of an odd width unwritten). Empty when the band
    /// lies outside the picture, `yuv` is too small or the conversion fails.
    [[nodiscard]] std::vector<std::uint8_t> to_rgba(std::span<const std::uint8_t> yuv, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t y0, std::uint32_t rows);

    /// 4:2:0 planes of a width × rows band of RGBA (`width` and `rows` even): Y rows, then rows / 2 rows of U and
    /// of V. Empty when `rgba` does not hold such a band or the conversion fails.
    [[nodiscard]] std::vector<std::uint8_t> to_planes(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t rows);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavro_media::planes

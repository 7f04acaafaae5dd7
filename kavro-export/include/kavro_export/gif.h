// The GIF writer: animated GIF89a with one median-cut palette per frame, built from the pixels that changed, and
// only the changed rectangle written (the rest transparent, so the previous frame shows through).
#pragma once

#include "kavro_export/job.h"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace kavro_export::gif {

/// Delays in hundredths of a second of `n` frames at `fps`, rounded on the running total (15 fps: 7, 6, 7, …).
[[nodiscard]] std::vector<std::uint16_t> frame_delays(std::size_t n, double fps);

/// One frame's palette: up to 255 colours (index 255 stays free for transparency) and, per 5-5-5 bin, the
/// palette index its pixels take (-1 until chosen).
struct Palette {
    std::array<std::uint8_t, 768> colours{};
    std::size_t size = 0;
    std::vector<std::int16_t> lookup = std::vector<std::int16_t>(32'768, -1);
};

/// The median-cut palette of the RGBA pixels whose `changed` flag is set.
[[nodiscard]] Palette quantize(std::span<const std::uint8_t> rgba, const std::vector<bool>& changed);

/// GIF variable-length LZW codes of `indices` with minimum code size `min_code_size`, packed least significant
/// bit first.
[[nodiscard]] std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> indices, int min_code_size);

/// The bytes cut into sub-blocks of at most 255, each after its length byte, ended by 0x00.
[[nodiscard]] std::vector<std::uint8_t> sub_blocks(std::span<const std::uint8_t> bytes);

/// Writes one animated GIF into a stream. Write failures are returned as one sentence.
class GifEncoder {
  public:
    GifEncoder(std::uint32_t width, std::uint32_t height, std::ostream& out);

    /// Plays forever (the default) or once.
    void set_loop(bool loop) { loop_ = loop; }
    /// Writes the header, the screen descriptor and the loop extension; done by the first frame or `finish`.
    [[nodiscard]] tl::expected<void, job::ExportError> start();
    /// Writes one frame: `width` × `height` RGBA pixels, shown for `delay` hundredths of a second.
    [[nodiscard]] tl::expected<void, job::ExportError> add_frame(std::span<const std::uint8_t> rgba,
                                                                 std::uint16_t delay);
    /// Writes the trailer and flushes.
    [[nodiscard]] tl::expected<void, job::ExportError> finish();

  private:
    [[nodiscard]] tl::expected<void, job::ExportError> put(const std::vector<std::uint8_t>& bytes);

    std::ostream& out_;
    std::vector<std::uint8_t> previous_;
    std::uint32_t width_, height_;
    bool first_ = true;
    bool started_ = false;
    bool loop_ = true;
};

}  // namespace kavro_export::gif

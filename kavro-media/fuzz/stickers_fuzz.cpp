// Arbitrary bytes as a sticker file: read into a sheet, and a frame picked from it at a time the last byte
// chooses. Nothing may crash, hang or hold more than a bounded sheet.
#include "kavro_media/stickers.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sheet = kavro_media::stickers::sheet_of(std::span(data, size));
    if (sheet && !sheet->frames.empty()) {
        const double at = size > 0 ? data[size - 1] / 16.0 : 0.0;
        (void)kavro_media::stickers::frame_at(*sheet, at, (size & 1) != 0);
    }
    return 0;
}

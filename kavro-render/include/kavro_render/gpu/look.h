#pragma once
// The look pass: a colour look run by the "adjust" shader over a box-sized copy of a picture.

#include <cstdint>
#include <vector>

#include "kavro_render/colour/lut.h"

namespace kavro_render::gpu::look {

/// A 1-D table laid out 256 entries wide: (256, rows, numbers), zero-padded.
struct TableRows {
    std::uint32_t width = 256;
    std::uint32_t rows = 0;
    std::vector<float> numbers;
};
[[nodiscard]] TableRows table_rows(const colour::lut::LutTable& table);

}  // namespace kavro_render::gpu::look

#pragma once
// The look pass: a colour look run by the "adjust" shader over a box-sized copy of a picture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/grade.h"
#include "kavro_render/colour/luma.h"
#include "kavro_render/gpu/renderer.h"

namespace kavro_render::gpu::look {

/// The twenty look values in shader order (each usually −1 to 1).
enum Value {
    HDR_LOOK,
    BACKLIGHT,
    COLOUR_BOOST,
    DEHAZE,
    SOFTEN,
    DETAIL,
    TEMPERATURE,
    TINT,
    SATURATION,
    EXPOSURE,
    CONTRAST,
    HIGHLIGHT,
    SHADOW,
    WHITES,
    BLACKS,
    SHARPEN,
    CLARITY,
    FADE,
    VIGNETTE,
    GRAIN,
    VALUE_COUNT
};

/// A LUT filter: a 3-D table of n³ rows (red fastest) and/or a 1-D table of m rows, each with per-channel input
/// ranges; `key` names the tables for the texture cache.
struct LutDraw {
    std::string key;
    std::uint32_t size3 = 0;
    std::vector<float> table3;  // n³ × 3
    std::array<float, 3> min3{0, 0, 0}, max3{1, 1, 1};
    std::vector<float> table1;  // m × 3
    std::array<float, 3> min1{0, 0, 0}, max1{1, 1, 1};
    /// Strength 0 to 1.
    double amount = 1;
    /// Protect skin tone.
    bool skin = false;
};

/// Everything the adjust shader applies.
struct LookDraw {
    std::array<double, VALUE_COUNT> values{};
    std::optional<colour::chroma::KeyParams> chroma;
    std::optional<colour::luma::LumaParams> luma;
    std::optional<LutDraw> lut;
    std::optional<colour::grade::GradeParams> grade;
};

/// A 1-D table laid out 256 entries wide: (256, rows, numbers), zero-padded.
struct TableRows {
    std::uint32_t width = 256;
    std::uint32_t rows = 0;
    std::vector<float> numbers;
};
[[nodiscard]] TableRows table_rows(const std::vector<float>& table);

}  // namespace kavro_render::gpu::look

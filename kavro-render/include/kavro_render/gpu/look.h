#pragma once
// The look pass: a colour look run by the "adjust" shader over a box-sized copy of a picture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

/// A chroma key: the key colour's (cb, cr), the distance scale, and the inner, feather and spill numbers.
struct ChromaKey {
    double cb = 0, cr = 0, norm = 1;
    double i = 0, f = 1, p = 1;
};
/// A luma key: the cut level and the edge width (positive clears the darker parts, negative the lighter).
struct LumaKey {
    double level = 0;
    double soft = 1;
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

/// A colour grade: HSL bands, wheels, baked curves and the mask that limits them.
struct GradeDraw {
    /// Eight bands (hue shift, saturation, lightness) centred at 0, 30, 60, 120, 180, 240, 270 and 300 degrees.
    std::optional<std::array<std::array<double, 3>, 8>> hsl;
    /// Lift (or shadows), gamma (midtones), gain (highlights), offset; each red, green, blue.
    std::optional<std::array<std::array<double, 3>, 4>> wheels;
    bool log_wheels = false;
    /// 256 entries of red, green, blue (768 numbers).
    std::optional<std::vector<float>> curves;
    std::optional<MaskDraw> mask;
};

/// Everything the adjust shader applies.
struct LookDraw {
    std::array<double, VALUE_COUNT> values{};
    std::optional<ChromaKey> chroma;
    std::optional<LumaKey> luma;
    std::optional<LutDraw> lut;
    std::optional<GradeDraw> grade;
};

/// A 1-D table laid out 256 entries wide: (256, rows, numbers), zero-padded.
struct TableRows {
    std::uint32_t width = 256;
    std::uint32_t rows = 0;
    std::vector<float> numbers;
};
[[nodiscard]] TableRows table_rows(const std::vector<float>& table);

}  // namespace kavro_render::gpu::look

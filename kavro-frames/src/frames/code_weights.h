// A colour space's conversions in whole numbers, worked out once from its own conversion: the codes of an R'G'B'
// colour, and the levels of R'G'B' that codes give back. Every conversion of pictures to codes on the CPU (a frame
// made into planes, the codes kept under a layer finer than bytes) goes through the first; every reading of codes
// as colours (texels clamped into RGB, planes made into RGBA as texels) through the second.
#pragma once

#include "kavro_media/yuv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kavro_render::frames {

/// One code of a colour as that of black plus a weight per level of red, green and blue, in 1/65536 of a code. The
/// conversion is affine, so the codes of a block's mean colour are the mean of its pixels' codes.
struct CodeWeights {
    std::int32_t r = 0, g = 0, b = 0, black = 0;

    /// The code of a colour summed over 2^`n_log2` pixels (`sr`, `sg` and `sb` the sums) in 1/2^`FRACTION` of a code,
    /// rounded to the nearest and held within the codes.
    template <int FRACTION = 0>
    [[nodiscard]] std::int32_t code(std::int32_t sr, std::int32_t sg, std::int32_t sb, int n_log2) const {
        const int shift = 16 - FRACTION + n_log2;
        const std::int32_t v = (r * sr + g * sg + b * sb + (black << n_log2) + (1 << (shift - 1))) >> shift;
        return std::clamp(v, 0, 255 << FRACTION);
    }
};

/// The weights of Y', Cb and Cr in `space`.
[[nodiscard]] inline std::array<CodeWeights, 3> code_weights(const kavro_media::yuv::Space& space) {
    const kavro_media::yuv::Conversion convert(space);
    const auto zero = convert.to_codes(0, 0, 0), red = convert.to_codes(1, 0, 0), green = convert.to_codes(0, 1, 0),
               blue = convert.to_codes(0, 0, 1);
    const auto fixed = [](float v) { return static_cast<std::int32_t>(std::lround(v * 65536)); };
    std::array<CodeWeights, 3> out;
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = {fixed(red[c] - zero[c]), fixed(green[c] - zero[c]), fixed(blue[c] - zero[c]), fixed(zero[c])};
    return out;
}

/// What codes give back in levels of R'G'B' (0..255): the luma code of black, the levels per luma code above it, and
/// the levels of red, green and blue per chroma code away from the centre (128).
struct LevelWeights {
    std::int32_t y0 = 16;
    double ky = 0, kgu = 0, kbu = 0, krv = 0, kgv = 0;
};

/// The level weights of `space`. Its conversion is affine: each weight is the difference of what it gives a step away.
[[nodiscard]] inline LevelWeights level_weights(const kavro_media::yuv::Space& space) {
    const kavro_media::yuv::Conversion c(space);
    LevelWeights out;
    out.y0 = static_cast<std::int32_t>(std::lround(c.to_codes(0, 0, 0)[0]));
    const auto y = static_cast<float>(out.y0);
    out.ky = c.to_rgb(y + 100, 128, 128)[0] / 100.0;
    const auto u = c.to_rgb(y, 228, 128), v = c.to_rgb(y, 128, 228);
    out.kgu = u[1] / 100.0;
    out.kbu = u[2] / 100.0;
    out.krv = v[0] / 100.0;
    out.kgv = v[1] / 100.0;
    return out;
}

}  // namespace kavro_render::frames

// The renderer's sampler as the CPU drawing takes it: linear between the two texels about each sample, the edges
// held (clamp to edge). A picture scaled into a frame, a zoomed recording and the steps of a drop shadow all read
// their pictures through these taps, worked out once per row and per column of a target.
#pragma once

#include "kavro_render/rects.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavro_render::frames {

/// The two texels a sample reads along one axis and how much of the second, the edges held: a sample whose centre
/// lies `u` texels from the texture's first edge (texel centres lie half a texel in) over `size` texels.
struct Tap {
    std::uint32_t a = 0, b = 0;
    double f = 0;  ///< the weight of `b`, in [0, 1)
};

[[nodiscard]] Tap tap(double u, std::uint32_t size);

/// How a picture's texture is sampled into a target: where the whole texture lies in the target's pixels, and
/// which of them are worked. A sample's centre is (x0 + i + 0.5) · step target pixels along each axis: a step of 2
/// gives each 2 × 2 block's chroma at the block's centre.
struct Sampling {
    rects::Rect at;                ///< the texture's extent, in target pixels
    std::uint32_t w = 0, h = 0;    ///< samples worked along each axis
    std::uint32_t x0 = 0, y0 = 0;  ///< the first of them (a part of a larger target)
    std::uint32_t step = 1;        ///< target pixels a sample spans

    /// The same texture sampled at each 2 × 2 block of a 4:2:0 target of `w` × `h` pixels.
    [[nodiscard]] Sampling chroma() const;
};

/// The taps of each sample of a line of a target, worked out once for all its rows or columns: the two texels, the
/// weight of the second in 1/256 as the software device's sampler weighs texels (a weight rounded up to 256 moves
/// the tap onto its second texel), and the cover of the texture's edges over the sample, as the shaders take an
/// extent's inside.
struct Taps {
    std::vector<std::uint32_t> a, b;
    std::vector<double> f;
    std::vector<std::uint32_t> f256;
    std::vector<double> cover;
};

/// The taps of a sampling's columns, over a texture `texels` wide.
[[nodiscard]] Taps columns(const Sampling& s, std::uint32_t texels);
/// The taps of a sampling's rows, over a texture `texels` high.
[[nodiscard]] Taps rows(const Sampling& s, std::uint32_t texels);

}  // namespace kavro_render::frames

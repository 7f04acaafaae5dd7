// A 4:2:0 picture's colours as the renderer reads them before it mixes them: its planes pass makes each pixel's codes
// an R'G'B' texel clamped into the cube, while the planes themselves hold colours beyond it (saturated colours, and the
// sharp colour edges of any decoded clip). The CPU reads the planes the same way wherever it mixes or colours a
// picture (an opacity, a dissolve, a ground showing around or through it, a colour look over its scaled picture), and
// mixes planes in whole numbers a row at a time.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/sources.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kavro_render::frames {

/// What a picture's clamped codes go on to: the frame's codes texel for pixel (a picture at the frame's size masked
/// over what it covers whole), codes the CPU then samples into the frame (a picture placed, scaled or cropped), or a
/// mix at a weight between with another picture's codes (a dissolve, an opacity), which rounds the luma again itself.
enum class Feeds { Frame, Sampled, Mix };

/// The 4:2:0 codes of `planes` (`w` × `h` in `space`) written into `out` (which may be `planes` itself) as the
/// renderer's texels are: a 2 × 2 block whose pixels' colours all lie within half a level of RGB keeps its codes; in
/// any other, each pixel's colour is clamped into RGB, the pixel takes the luma of its clamped colour and the block the
/// mean chroma of its pixels' clamped colours, which is what a mix at one weight over the block keeps of them. Where
/// the CPU samples the codes into the frame (`Feeds::Sampled`), the chroma takes up what rounding moved the luma codes
/// by, so that a flat colour clamped to the cube's edge stays on it. The frame's codes texel for pixel keep the chroma
/// of the clamped colours, the codes the export makes of the renderer's frame of them (each pixel's colour rounded once
/// to a luma code, and its block's mean chroma); so do codes fed to a mix, as the mix of the renderer's colours is
/// converted to codes, its luma rounded once. Worked in whole numbers, a row of blocks at a time, on a few threads.
void clamp_to_rgb(const std::uint8_t* planes, std::uint8_t* out, std::uint32_t w, std::uint32_t h,
                  const kavro_media::yuv::Space& space, Feeds feeds);

/// What the CPU does with a 4:2:0 picture before it is drawn.
struct TexelUse {
    bool mixed = false;     ///< mixed with anything: the other side of a dissolve, what shows around or through it
    bool scaled = false;    ///< scaled or placed into the frame by the CPU rather than drawn texel for pixel
    bool coloured = false;  ///< coloured by its layer's look
    bool weighed = false;   ///< mixed at a weight between: a side of a dissolve, or at an opacity below 1
};

/// Whether a 4:2:0 picture put to `use` is read as the renderer reads its texels (`as_texels`) first, and for what
/// its codes then feed: none when it is not read so. One mixed with anything is, and so is one coloured by its look
/// once it is scaled; one coloured at its own size is not, each pixel clamped by the look itself (`CodeGrade`). Its
/// codes feed a mix where it is weighed, else they are sampled into the frame where it is scaled, else they are the
/// frame's texel for pixel. Drawn so, a masked clip's chroma taking up the luma's rounding moved it further from the
/// codes the export makes of the renderer's frame: a masked 1080p fractal's Cb came 0.52 codes off on average over the
/// blocks where it did, against 0.23 without.
[[nodiscard]] constexpr std::optional<Feeds> read_as_texels(const TexelUse& use) {
    if (!(use.coloured ? use.scaled : use.mixed)) return std::nullopt;
    if (use.weighed) return Feeds::Mix;
    return use.scaled ? Feeds::Sampled : Feeds::Frame;
}

/// A picture as the renderer reads its colours to mix them: a 4:2:0 one through `clamp_to_rgb` for what it `feeds`,
/// into a recycled buffer that nothing else holds; an RGBA one (whose bytes are in RGB already) as it is. A picture too
/// small for its size comes as it is.
[[nodiscard]] sources::Pixels as_texels(const sources::Pixels& picture, const kavro_media::yuv::Space& space,
                                        Feeds feeds);

/// A 4:2:0 picture made into opaque RGBA as the renderer's planes pass makes its texels: each pixel its own luma and
/// its block's chroma, converted to R'G'B', clamped into RGB and rounded to bytes. The reader's own RGBA of the same
/// planes lies most of a level off it (its fixed-point conversion): a picture the CPU samples in RGBA where the
/// renderer samples its texels (the blurred copy of a clip) is made so. A picture too small for its size comes as it
/// is.
[[nodiscard]] sources::Pixels rgba_as_texels(const sources::Pixels& planes, const kavro_media::yuv::Space& space);

/// The codes of an opaque `w` × `h` RGBA picture in `space`, in 1/64 of a code, laid out as 4:2:0 planes: each pixel's
/// luma, then each 2 × 2 block's mean Cb and Cr. What lies under a picture mixed over it, kept finer than bytes so that
/// the mix rounds once.
[[nodiscard]] std::vector<std::uint16_t> fine_codes(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h,
                                                    const kavro_media::yuv::Space& space);

/// A picture at the cover `k` (in [0, 1]) over what lies under it, in codes, over `n` of them: `to[i] = u + (over[i] −
/// u) · k`, u = under[i] / 64, the codes under kept in 1/64 of a code (`fine_codes`) so that the mix rounds once, to
/// the nearest. `to` may be `over`.
void mix_over_fine(std::uint8_t* to, const std::uint8_t* over, const std::uint16_t* under, double k, std::size_t n);

}  // namespace kavro_render::frames

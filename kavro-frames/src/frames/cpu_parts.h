// The steps of drawing a frame on the CPU that its sources share: which whole-frame passes and looks the CPU draws
// (cpu_plan.cpp), a mask's cover of the frame (cpu_mask.cpp), and a picture laid over an RGBA frame or mixed with the
// frame under it by its cover (cpu_lay.cpp).
#pragma once

#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/cpu_effect.h"
#include "kavro_render/frames/cpu_grade.h"

#include <memory>
#include <optional>
#include <vector>

namespace kavro_render::frames {

/// The frame's whole-frame passes as CPU effects, in order; none when one of them is not an engine effect the CPU
/// draws.
[[nodiscard]] std::optional<std::vector<CpuEffect>> cpu_effects(const kavro_render::plan::FramePlan& p);

/// A whole-frame look the CPU draws over the laid frame: nothing but a change of saturation, each colour drawn towards
/// its luma or away from it as the look pass draws it.
[[nodiscard]] std::optional<float> cpu_saturation(const kavro_render::plan::FramePass& pass);

/// A mask's cover of each pixel and the mean cover of each 2 × 2 block.
struct Cover {
    std::vector<float> pixels, blocks;
};

/// A mask's cover, kept for the frames after: a mask that does not move is worked out once.
[[nodiscard]] std::shared_ptr<const Cover> mask_cover(const kavro_core::looks::Mask& mask, std::uint32_t w,
                                                      std::uint32_t h);

/// a + (b − a) · p · the cover of each pixel, as the dissolve lays an incoming side its mask keeps only in part over
/// the outgoing one: in 4:2:0 a block's chroma by its pixels' mean cover. The alpha bytes of RGBA stay opaque.
void mix_covered(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, double p, const Cover& cover,
                 sources::Pixels::Format format, std::uint32_t w, std::uint32_t h);

/// An opaque picture kept by a cover, over black: each colour (counted from the codes of black, in 4:2:0) times the
/// cover, the chroma of a block times its pixels' mean cover. Rows are worked on a few threads.
void keep_covered(std::vector<std::uint8_t>& bytes, const Cover& cover, sources::Pixels::Format format, std::uint32_t w,
                  std::uint32_t h, const kavro_media::yuv::Space& space);

/// How much of the pixel whose centre is `at` a layer placed plainly over the frame keeps of its picture, its kept
/// part rounded by `radius`: the renderer's layer shader, where a pixel is one unit of its coordinates.
[[nodiscard]] double rounded_cover(const rects::Rect& kept, double radius, std::pair<double, double> at);

/// The part of its box a layer shows: its kept rectangle within its picture (empty where they do not meet).
[[nodiscard]] rects::Rect shown_part(const kavro_render::plan::Layer& l);

/// The cover of a rectangle's edges over the pixel centred at (px, py), as the shaders take a rectangle's inside.
[[nodiscard]] double inside(const rects::Rect& at, double px, double py);

/// Every opacity mix the CPU draws: a layer's picture scaled into `frame` (`zoom_into_frame`, 4:2:0 in `space` or
/// opaque RGBA as `format` says) mixed with the frame under the layer (`under`, `w` × `h` RGBA as the renderer draws
/// it, with the pictures `laid_under` laid over it in order) by the layer's cover, within reach of its rounded corners
/// and of its edges where they lie within the frame, everywhere when it is not opaque: each such pixel takes the
/// cover there as the renderer's layer shader works it out (times the layer's opacity, black under the kept part where
/// the layer lays black under its picture), and shows the rest of the frame under it. `scaled` is placed in frame
/// pixels (`placed_in_frame`). False when a picture is too small for its size.
bool mix_with_under(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, sources::Pixels::Format format,
                    const kavro_media::yuv::Space& space, const kavro_render::plan::Layer& scaled,
                    const sources::Pixels& under, const std::vector<LaidUnder>& laid_under = {});

/// Lays a straight-alpha picture over the opaque RGBA frame at its origin, "over" with rounding to the nearest
/// value as the renderer's blend does; what lies outside the frame is cut off.
void lay_over(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, const sources::Pixels& top);

}  // namespace kavro_render::frames

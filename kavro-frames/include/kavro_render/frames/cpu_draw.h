// Drawing on the CPU the frames whose plan makes that exactly what the GPU renderer would draw: one opaque,
// untransformed, full-frame picture with no look but an engine grade of its colours alone or a LUT filter alone
// (`CodeGrade`), perhaps inside a mask (a shape, or the bitmap of a drawn one), or a dissolve between two such
// pictures (the built-in one, or a library program that is only that mix), over black, under whole-frame engine
// effects the CPU draws (`CpuEffect`), with the pictures placed in the frame on top of it (caption pages) laid plainly
// over it. Such frames skip the upload, the draw and the read-back, and in 4:2:0 also both colour conversions (but for
// the pixels a top layer covers). A plan with other layers over such a picture splits into the picture, drawn here, and
// the layers, which the GPU draws over a clear frame to be laid over it here.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/frames.h"
#include "kavro_render/plan.h"
#include "kavro_render/sources.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_render::frames {

/// Which pictures the CPU scales into the frame: recordings zoomed in past the frame's edges alone, or also any clip
/// or still placed plainly at another size than the frame's (filling it, fitted on the project's ground, or moving
/// with a photo's slow zoom), as where the GPU is the software device, which scales no faster than the CPU.
enum class Scaling { Recordings, Pictures };

/// The pictures a CPU-drawable plan needs, in drawing order (none for a black frame); none when the plan is not
/// CPU-drawable. With `Scaling::Pictures` a picture the CPU scales as its layer places it (`scaled_fit`) is
/// CPU-drawable too: it is scaled into the frame as it comes (`zoom_into_frame`), the black around it laid as the
/// renderer lays it (`mix_with_under`).
[[nodiscard]] std::optional<std::vector<const kavro_render::plan::Source*>> cpu_sources(
    const kavro_render::plan::FramePlan& plan, Scaling scaling);

/// A layer as the frame places it, for drawing on the CPU: its box the frame, unscaled and centred, its picture and
/// kept rectangles in frame pixels, and its picture rectangle where the picture lies once flipped (`flip` then says
/// only that the picture's texels lie mirrored in it). The layer itself where it is placed so already. None for a
/// layer turned, bent or moved within its box, or scaled to nothing.
[[nodiscard]] std::optional<kavro_render::plan::Layer> placed_in_frame(const kavro_render::plan::Layer& layer, double w,
                                                                       double h);

/// A layer whose look the renderer draws over its picture in its box before it places the box in the frame, smaller or
/// moved: `fill`, the picture filling a box of `w` × `h` pixels placed as a frame that size, under the look;
/// `laid`, the layer laying that coloured box (its picture), its look left aside.
struct Boxed {
    kavro_render::plan::Layer fill, laid;
    std::uint32_t w = 0, h = 0;
    bool operator==(const Boxed&) const = default;
};

/// The box a layer's look colours before the box is laid; none for a layer with no look, or whose box is the frame.
[[nodiscard]] std::optional<Boxed> boxed(const kavro_render::plan::Layer& layer, double w, double h);

/// `placed_in_frame` of what a layer lays in the frame: its coloured box where its look colours that first (`boxed`).
[[nodiscard]] std::optional<kavro_render::plan::Layer> laid_in_frame(const kavro_render::plan::Layer& layer, double w,
                                                                     double h);

/// How a picture the CPU scales into the frame as its layer places it (`zoom_into_frame`) meets the frame: hiding it
/// whole, or leaving some of what lies under it to show, as black where that is the ground (`mix_with_under`).
enum class Fit { Fills, OnBlack };

/// How the picture of a layer of a CPU-drawable plan (`frame_layers`) is scaled into the frame on the CPU, at any
/// size, cropped, flipped, placed smaller or moved without turning, at any opacity; none when the CPU takes only a
/// picture that comes at the frame's size as the frame shows it.
[[nodiscard]] std::optional<Fit> scaled_fit(const kavro_render::plan::Layer& layer, double w, double h,
                                            Scaling scaling);

/// A picture of a frame the CPU draws, as it was fetched for the frame.
struct Fetched {
    sources::Pixels pixels;
    /// The source's picture as it was read: neither scaled into the frame nor coloured by its layer's look nor laid
    /// on black. Such a picture is coloured by its layer's look as the frame is drawn (`cpu_draw`), and the renderer
    /// may take it as the layer's own texture.
    bool as_read = true;
};

/// The layers of a plan whose pictures are the frame's own, in the order `cpu_sources` lists them: its layers, or
/// its transition's sides in order.
[[nodiscard]] std::vector<const kavro_render::plan::Layer*> frame_layers(const kavro_render::plan::FramePlan& plan);

/// A plan cut where the GPU's work begins.
struct Split {
    /// The CPU-drawable plan of the picture at the bottom: the plain full-frame clip or the dissolve.
    kavro_render::plan::FramePlan below;
    /// Everything over it, on a clear ground: "over" is associative, so this drawn alone and laid over `below` is
    /// the frame.
    kavro_render::plan::FramePlan above;
    /// The frame's whole-frame passes, colour passes the CPU draws (`apply_passes`) over the two laid together; the
    /// top layers are then out of `above` and in `top`, laid over the passes as `lay_over_planes` lays them. Without
    /// passes, `top` holds the pictures laid out in frame pixels that end the layers (a recording's pointer and keys)
    /// and the top layers over them, all laid by the CPU, when there are such pictures.
    std::vector<kavro_render::plan::FramePass> passes;
    std::vector<kavro_render::plan::Layer> top;
    /// The bottom layer as the frame places it when the CPU scales its picture into the frame, zoomed or not: a clip
    /// zoomed in past every edge of the frame (`scaled_cover`), a recording framed whole within the frame on a ground
    /// of its own, or with `Scaling::Pictures` a clip or still as `scaled_fit` takes it, in frame pixels
    /// (`placed_in_frame`). Its picture is scaled into the frame (`zoom_into_frame`), and `below` draws that as a
    /// plain full-frame picture. The ground under it is hidden, or shows through `under`, and `above` may then be
    /// empty.
    std::optional<kavro_render::plan::Layer> scaled;
    /// When the scaled layer's look colours its picture in its box first: that box (`scaled` then lays it).
    std::optional<Boxed> boxed;
    /// When the scaled layer only fills the frame (`scaled_fill`), showing what lies under it through its rounded
    /// corners, or lies within it: the frame's ground and the layers under the scaled one (a device frame), with the
    /// shadow the scaled layer casts over them (`plan::Layer::shadow_only`), drawn whole on the GPU and laid around
    /// and into those corners over the scaled picture (`mix_with_under`). While a zoom is held in a corner, or the
    /// framed recording is not zoomed, this stays the same from frame to frame and is drawn once.
    std::optional<kavro_render::plan::FramePlan> under;
    /// The layers under the scaled one when they are all pictures drawn in frame pixels, shown texel for pixel (a
    /// device frame held in place), or drawn in a frame of their own and laid scaled no smaller than the renderer
    /// samples without mip levels (a device moved by a zoom): out of `under`, which is then the ground alone, drawn
    /// once on the GPU however the device moves, and laid over it by the CPU.
    std::vector<kavro_render::plan::Layer> under_laid;
};

/// Whether a layer's picture, scaled into the frame on the CPU, fills it but for its rounded corners
/// (`screen::fills_frame`), drawn by nothing but sampling its picture and rounding its corners, with no flip, no mix
/// and no shadow of a mask: a clip zoomed in past the frame along both sides, or with `Scaling::Pictures` any clip or
/// still so placed, uncropped and unstyled, zoomed or not. Its own shadow falls under it.
[[nodiscard]] bool scaled_fill(const kavro_render::plan::Layer& layer, double w, double h, Scaling scaling);

/// `scaled_fill`, and hiding all under it, its corners too (`screen::covers_frame`).
[[nodiscard]] bool scaled_cover(const kavro_render::plan::Layer& layer, double w, double h, Scaling scaling);

/// A picture laid under a scaled layer (`Split::under_laid`), straight-alpha RGBA: at its frame origin, or, drawn in
/// a frame of its own (a device drawn once for a moving zoom), laid scaled into `at` (frame pixels) and sampled there
/// as the renderer samples its level 0.
struct LaidUnder {
    sources::Pixels picture;
    std::optional<rects::Rect> at;
};

/// Where a layer of `Split::under_laid` lays its picture `picture` in a `w` × `h` frame: none for one drawn in frame
/// pixels, laid at its origin.
[[nodiscard]] std::optional<rects::Rect> laid_at(const kavro_render::plan::Layer& layer, const sources::Pixels& picture,
                                                 double w, double h);

/// The frame under a scaled layer (`Split::under`) drawn on the CPU as the renderer draws it, opaque RGBA:
/// its ground (black, a colour, the blurred copy of the cut's own picture, or a backdrop's picture at the frame's size,
/// as `by_key` holds them) with, over it, the
/// black drop shadow the layer casts (`plan::Layer::shadow_only`) worked out in the renderer's steps. None for any
/// other frame under a layer, which the GPU draws.
[[nodiscard]] std::optional<sources::Pixels> cpu_under(const kavro_render::plan::FramePlan& under,
                                                       const std::map<std::string, sources::Pixels>& by_key);

/// Lays a straight-alpha RGBA picture (`top`, at its frame origin) over an opaque `width` × `height` RGBA frame, as
/// the renderer blends it; a picture too small for its size lays nothing.
void lay_over_frame(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                    const sources::Pixels& top);

/// Which levels `zoom_into_frame` samples a picture from: those the renderer samples it from as it is drawn, or, with
/// `Chain`, those of a target the renderer gives all its levels (a layer's coloured box): drawn smaller at all, it is
/// sampled from the two levels about the sampler's level of detail.
enum class Levels { AsDrawn, Chain };

/// Whether the picture `zoom_into_frame` samples serves one frame alone or many as it is (a still).
enum class Serves { OneFrame, Frames };

/// A picture (4:2:0 planes or RGBA) laid as `layer` places it in a `w` × `h` frame (in frame pixels, as
/// `placed_in_frame` gives it), scaled into the layer's picture rectangle, mirrored where it is flipped (then only in
/// a frame of even sides): each pixel (and each 2 × 2 block's chroma) the picture's bilinear sample at its centre, the
/// picture's edges held, as the renderer samples its level 0; the frame laid out as the picture is. Drawn narrower than
/// 0.75 × its width, the picture is sampled as the renderer samples its halved levels: each level halved from the one
/// before as the renderer's level pass halves it, the two levels about the sampler's level of detail mixed by its
/// fraction. None when `picture` is too small for its size, or drawn shorter than 0.75 × its height but not narrower
/// than 0.75 × its width (the renderer would read its full size alone). With `Levels::Chain` a picture drawn smaller at
/// all is sampled from its levels. With `Serves::Frames` the picture serves many frames as it is (a still): the levels
/// made of it are kept for the next call with the same picture, on the same thread, while something else holds it.
[[nodiscard]] std::optional<sources::Pixels> zoom_into_frame(const sources::Pixels& picture,
                                                             const kavro_render::plan::Layer& layer, std::uint32_t w,
                                                             std::uint32_t h, Levels levels = Levels::AsDrawn,
                                                             Serves serves = Serves::OneFrame);

/// The split of a plan over black (or over any ground its scaled bottom layer hides, `Split::scaled`, or shows only
/// through its corners with the layers under it, `Split::under`), with no
/// whole-frame passes or only colour passes the CPU draws, whose bottom picture is CPU-drawable and whose other
/// layers all composite normally (none reads what lies below it); none for any other plan, or when neither a layer nor
/// a pass lies over a picture that is not scaled. A scaled bottom layer is split only when the frame has no
/// whole-frame passes; `scaling` tells which pictures it scales.
[[nodiscard]] std::optional<Split> split_plan(const kavro_render::plan::FramePlan& plan, Scaling scaling);

/// Draws a CPU-drawable plan from its pictures as `cpu_sources` listed them: the frame's own, each `width` ×
/// `height` and all in `format` (4:2:0 in `space`), then one RGBA picture with its frame origin per top layer
/// (empty when it shows nothing), laid over as `lay_over_planes` lays it in 4:2:0. Each of the frame's own pictures
/// that came as it was read is coloured by its layer's look (`CodeGrade`). None when a picture is missing or of
/// another size, or a look is not one the CPU draws.
[[nodiscard]] std::optional<sources::Pixels> cpu_draw(const kavro_render::plan::FramePlan& plan,
                                                      const std::vector<Fetched>& pictures,
                                                      sources::Pixels::Format format,
                                                      const kavro_media::yuv::Space& space);

/// Draws a split's whole-frame colour passes over a `width` × `height` frame of 4:2:0 planes in `space`, in order.
/// False when one is not a pass the CPU draws or `yuv` is too small.
bool apply_passes(const std::vector<kavro_render::plan::FramePass>& passes, std::vector<std::uint8_t>& yuv,
                  std::uint32_t width, std::uint32_t height, const kavro_media::yuv::Space& space);

/// Lays an RGBA picture (`top`, at its frame origin) over a `width` × `height` frame of 4:2:0 planes in `space`:
/// each pixel it covers goes to R'G'B' levels, takes the picture "over" it and comes back, without clipping in
/// between, and each 2 × 2 block's chroma becomes the mean of its four pixels'. The luma of a pixel the picture
/// leaves transparent is kept, and a block it leaves wholly transparent keeps all its codes. False when `yuv` or
/// `top` is too small for its size.
bool lay_over_planes(std::vector<std::uint8_t>& yuv, std::uint32_t width, std::uint32_t height,
                     const kavro_media::yuv::Space& space, const sources::Pixels& top, frames::Alpha alpha);

/// A w × h frame of RGBA (premultiplied, or opaque) as 4:2:0 planes in `space`: the colour bytes as they stand,
/// alpha not read (a pixel shows as over black), each pixel's Y' and each 2 × 2 block's chroma the mean of its
/// pixels' — what `lay_over_planes` gives an opaque frame over any planes, a block's sums taken once. Empty when
/// `rgba` is too small for its size.
[[nodiscard]] std::vector<std::uint8_t> planes_of_frame(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                        std::uint32_t height, const kavro_media::yuv::Space& space);

/// `planes_of_frame` into `out`, sized to the planes: a buffer taken from the picture recycler spares the page faults
/// of fresh memory at every frame. False, `out` left as it was, when `rgba` is too small for its size.
bool planes_of_frame(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                     const kavro_media::yuv::Space& space, std::vector<std::uint8_t>& out);

}  // namespace kavro_render::frames

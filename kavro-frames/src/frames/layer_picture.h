// A layer's picture as the CPU lays it in the frame before the frame is drawn: the pictures below a frame's top layers
// (`laid_once`) and the picture a split scales into the frame (`scaled_bottom`). A still that stays in place is made
// once for the frames of its cut.
#pragma once

#include "kavro_media/yuv.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/plan.h"
#include "kavro_render/sources.h"

#include <optional>

namespace kavro_render::frames {

/// The picture `px` of a layer below the top ones as the CPU lays it in the frame: scaled into the frame as the layer
/// places it, and coloured by its look, where the CPU scales it and it comes at another size or place (`cpu_sources`
/// took its layer so), and showing black where it leaves some of the frame. A picture that is none of these comes as
/// it was read, and is coloured as the frame is drawn (`cpu_draw`), on the drawing's threads rather than the
/// reading's. Made once for as long as a still and its layer stay as they are.
[[nodiscard]] std::optional<Fetched> laid_once(const sources::Pixels& px, const kavro_render::plan::Layer& layer,
                                               const kavro_render::plan::FramePlan& plan,
                                               const std::optional<kavro_media::yuv::Space>& planes, Scaling scaling);

/// A picture as the CPU lays it below the top layers, and whether it was laid on the ground its layer leaves showing
/// (`Split::under`) too.
struct Made {
    Fetched picture;
    bool grounded = false;
};

/// The picture `px` of a split's scaled bottom layer scaled into the frame, coloured by its look and read as the
/// renderer reads its texels where it is mixed or coloured once scaled. A still is laid on the ground it leaves
/// showing as it is made, where the CPU draws that ground from `media` and nothing lies between
/// (`Split::under_laid`): the two then stay as they are from frame to frame, made once, and `grounded` says so.
[[nodiscard]] std::optional<Made> scaled_bottom(const sources::Pixels& px, const Split& split,
                                                const std::optional<kavro_media::yuv::Space>& planes,
                                                sources::FrameSources& media);

}  // namespace kavro_render::frames

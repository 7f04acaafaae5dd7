// Drawing on the CPU the frames whose plan makes that exactly what the GPU renderer would draw: one opaque,
// untransformed, full-frame picture with no look, or a dissolve between two such pictures, over black, with the
// pictures placed in the frame on top of it (caption pages) laid plainly over it. Such frames skip the upload, the
// draw and the read-back, and in 4:2:0 also both colour conversions (but for the rows a top layer covers).
#pragma once

#include "kavro_export/sources.h"
#include "kavro_media/planes.h"
#include "kavro_render/plan.h"

#include <optional>
#include <vector>

namespace kavro_export::detail {

/// The pictures a CPU-drawable plan needs, in drawing order (none for a black frame); none when the plan is not
/// CPU-drawable.
[[nodiscard]] std::optional<std::vector<const kavro_render::plan::Source*>> cpu_sources(
    const kavro_render::plan::FramePlan& plan);

/// Draws a CPU-drawable plan from its pictures as `cpu_sources` listed them: the frame's own, each `width` ×
/// `height` and all in `format`, then one RGBA picture with its frame origin per top layer (empty when it shows
/// nothing). In 4:2:0 the top layers are laid over the rows they cover through `bands` (needed then, with an even
/// width and height), as the encoder would convert the frame drawn in RGBA. None when a picture is missing or of
/// another size, or a conversion fails.
[[nodiscard]] std::optional<sources::Pixels> cpu_draw(const kavro_render::plan::FramePlan& plan,
                                                      const std::vector<sources::Pixels>& pictures,
                                                      sources::Pixels::Format format,
                                                      kavro_media::planes::Bands* bands = nullptr);

}  // namespace kavro_export::detail

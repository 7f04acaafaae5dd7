#pragma once
// The geometry of the picture grounds: the cover fit and the sizes of the blurred fit background.

#include "kavro_render/gpu/renderer.h"

namespace kavro_render::gpu {

/// The picture rectangle that makes a pw × ph picture cover a w × h frame, centred (the whole frame for an
/// empty picture).
[[nodiscard]] Rect4 cover_fit(double pw, double ph, double w, double h);

/// The fit background of a w × h frame: the small copy's size, the blur's standard deviation and margin (small
/// pixels), the scratch size, where the blurred copy lies on the frame, and the black laid over it to darken it.
struct BlurGround {
    double small_w = 2, small_h = 2;
    double radius = 1;
    double margin = 2;
    double blur_w = 6, blur_h = 6;
    Rect4 placed{};
    std::uint8_t darkening = 46;  ///< the alpha of the black laid over the whole blurred copy, of 255
};
[[nodiscard]] BlurGround blur_ground(double w, double h, int level);

}  // namespace kavro_render::gpu

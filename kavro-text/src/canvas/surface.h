// The canvas's pixels: one Cairo image surface.
#pragma once

#include "canvas/raster.h"
#include "kavro_text/canvas.h"

namespace kavro_text::canvas {

struct Canvas::Surface {
    raster::SurfacePtr image;
};

}  // namespace kavro_text::canvas

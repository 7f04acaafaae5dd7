// The canvas's pixels: one Cairo image surface, and the ops whose layers are still to be made.
#pragma once

#include "canvas/raster.h"
#include "kavro_text/canvas.h"

namespace kavro_text::canvas {

/// An op held back so that the layers of several are made at once on different threads. A direct op is painted
/// straight on the canvas in its turn; a layered one is drawn on a layer of its own box at (x, y), its op and state
/// moved into that box, and `picture` (and `shadow`) laid on the canvas in its turn.
struct Deferred {
    Op op;
    State state;
    bool use_fill_style = true;
    bool direct = false;
    /// A direct op whose coverage is made beside the layers (on a one-channel layer of its box, in `picture`)
    /// and laid with its colour through that coverage.
    bool covered = false;
    int x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    raster::SurfacePtr picture;
    raster::SurfacePtr shadow;
};

struct Canvas::Surface {
    raster::SurfacePtr image;
    std::vector<Deferred> pending;  ///< in painting order
    std::size_t layered = 0;        ///< layered ops among them
};

}  // namespace kavro_text::canvas

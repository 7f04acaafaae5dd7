// Canvases for the effect engine's painted overlays, over the 2D canvas of the text library.
#pragma once

#include "kavro_qm/effects/canvas.h"

namespace kavro_render::frames {

/// A maker of transparent canvases drawn with the installed text world's fonts (looked up when each canvas is
/// made; with no world installed yet, labels draw nothing and shapes still draw). None for a size the canvas
/// refuses.
[[nodiscard]] kavro_qm::effects::CanvasMaker overlay_canvases();

}  // namespace kavro_render::frames

// The row loops that scale a picture come in two widths: 16 bytes a step (SSE2, the build's baseline) and 32
// (AVX2, taken at run time where the processor has it). Both give the same bytes.
#pragma once

namespace kavro_render::frames {

/// Whether the 32-byte loops are taken where the processor has them (the default); off, the 16-byte loops serve
/// every frame, as on a processor without AVX2. For tests, which check both on the machine they run on.
void zoom_lanes_wide(bool on);

}  // namespace kavro_render::frames

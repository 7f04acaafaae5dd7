#pragma once
// The pointer of a frame handed to the GUI toolkit, shared by the real and the headless window.

#include "kavro_os/pointer_queue.h"

namespace kavro_os::window {

/// Puts the pointer's place (outside the window when it has none) and buttons into the toolkit's input.
void apply_pointer(const PointerState& pointer);

}  // namespace kavro_os::window

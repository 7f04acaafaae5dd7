#pragma once
// Synthetic input turned into the window's own queued pointer, wheel and key events, shared by the real and the
// headless window: from the queues on, nothing tells it from the window system's input.

#include <span>
#include <string_view>

#include "kavro_os/key_queue.h"
#include "kavro_os/pointer_queue.h"
#include "kavro_os/window.h"

namespace kavro_os::window {

/// Where a window keeps the input that synthetic events join.
struct SyntheticTarget {
    PointerQueue& pointer;
    KeyQueue& keys;
    /// Wheel notches that wait for the next frame (horizontal, vertical).
    float& wheel_x;
    float& wheel_y;
    /// The keys the previous synthetic input held.
    Held& held;
    /// The toolkit's key of a combination ("Mod+KeyS"); negative: none.
    int (*key_index)(std::string_view combo);
    /// Window points per toolkit point (the interface zoom): the pointer queue holds window points.
    float scale = 1.0f;
};

/// Queues `events` with `held` held (see `Context::inject`).
void queue_synthetic(const SyntheticTarget& target, std::span<const InputEvent> events, Held held);

}  // namespace kavro_os::window

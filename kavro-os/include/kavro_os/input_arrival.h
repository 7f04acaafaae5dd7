#pragma once
// The order in which the window's input events arrived, shared by its pointer and key queues: each queue hands a
// frame its own events in order, and these numbers keep the two queues in order with each other (keys typed before
// a click reach the field that had the focus, keys typed after it the field it focused).

#include <cstdint>

namespace kavro_os::window {

/// A number for an input event as it arrives, larger than every number given before (any thread).
[[nodiscard]] std::uint64_t next_arrival();

}  // namespace kavro_os::window

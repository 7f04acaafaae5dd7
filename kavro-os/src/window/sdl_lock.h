#pragma once
// The one lock of SDL's set-up and tear-down.

#include <mutex>

namespace kavro_os::window {

/// Held by every SDL call that starts or stops a subsystem, or opens, closes or lists a device: SDL guards neither
/// its counts nor its device table, and sound streams open and close on threads of their own, so quitting SDL
/// while a stream closes would join the device's thread twice.
inline std::mutex& sdl_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace kavro_os::window

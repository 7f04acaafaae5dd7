#pragma once
// What a screen recording can reach on this computer. Linux asks no question per program: each access is
// allowed when its service answers and this user may use it, and refused otherwise, with one sentence saying why.

#include <optional>
#include <string>

#include "kavro_capture/capture.h"

namespace kavro_capture::access {

/// Whether the X display `display` (":N") opens: the screen, the windows and the pointer can be recorded.
[[nodiscard]] Access screen(const std::string& display);
/// Whether a PulseAudio (or PipeWire-Pulse) server listens where this user's programs find it.
[[nodiscard]] Access microphone();
/// Whether this user may read camera device `device`: allowed, refused when it exists but is not theirs to open,
/// not asked yet when it isn't there (it may be plugged in later).
[[nodiscard]] Access camera(const std::string& device);
/// Whether the X display `display` gives every key press (the input extension's raw events).
[[nodiscard]] Access keys(const std::string& display);

/// The access of `need` for these choices (the camera's device when one is chosen).
[[nodiscard]] Access of(Need need, const std::string& display, const std::optional<std::string>& camera);

/// The one sentence that says why `need` can't be had and what would give it.
[[nodiscard]] std::string why_not(Need need, const std::string& display, const std::optional<std::string>& camera);

}  // namespace kavro_capture::access

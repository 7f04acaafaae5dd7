#pragma once
// The pump of the application's window for the system's file dialogs.

#include <cstddef>

#include "kavro_os/dialog_pump.h"
#include "kavro_os/window.h"

namespace kavro_os::window {

/// What keeps `ctx`'s window alive while a file dialog is open: each frame shows the picture of the last frame
/// again at the window's current size (drawn once, by the dialog's first frame, from what that frame was made of),
/// keeps a close or quit asked for to be seen after the dialog, and drops the input meant for the application's
/// controls. An empty pump for a window that is not the system's.
[[nodiscard]] dialogs::Pump dialog_pump(Context& ctx);

/// How many pictures this process's windows drew for open dialogs: one per dialog, none for frames without one.
[[nodiscard]] std::size_t held_pictures();

}  // namespace kavro_os::window

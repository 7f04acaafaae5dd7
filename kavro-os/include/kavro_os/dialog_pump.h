#pragma once
// Keeping a window drawn while a system dialog is open. The dialog's program runs on a thread of its own while the
// UI thread, which asked the question, draws frames through the pump: the window repaints and follows its size,
// but input to the application's controls is held back until the dialog has closed.

#include <functional>

namespace kavro_os::dialogs {

struct Pump {
    /// Waits for the window's next event or for `wake`, then draws one frame without passing input on.
    std::function<void()> frame;
    /// Ends the wait of `frame`; called from the dialog's thread when the dialog has closed.
    std::function<void()> wake;
};

/// The pump of this process's dialogs, set on the UI thread; without one (or with an empty `frame`) a dialog
/// holds the calling thread until it closes.
void set_pump(Pump pump);

/// Runs `work` (the dialog) on a thread of its own while the pump draws frames on this thread, and returns once
/// it has returned: true. A dialog asked for while another is open (from a frame of the pump) is refused: false,
/// and `work` is not run.
[[nodiscard]] bool run_modal(const std::function<void()>& work);

}  // namespace kavro_os::dialogs

#pragma once
// Where the frame loop hands a project page to the editor screen.

#include "kavro_editor/ui.h"

namespace kavro_editor::app {

class KavroApp;

/// Draws the editor of the project the page shows, for one frame, building its state on first use; false when
/// there is no editor for that project (the frame loop then draws the page frame around an empty page).
bool draw_editor(KavroApp& app, const ui::Ui& ui, const ui::Rect& content, kavro_os::window::Context& ctx);

/// Whether the editor of the open project still has work that must not be interrupted (an export, a tool job, a
/// recording), or an export of a project left goes on; the updater waits for it.
[[nodiscard]] bool editor_busy(const KavroApp& app);

/// Whether the open editor records the screen, the window being the recording bar alone.
[[nodiscard]] bool editor_recording(const KavroApp& app);

}  // namespace kavro_editor::app

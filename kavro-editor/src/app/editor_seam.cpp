// The editor screen is not in this build yet: a project page has no editor and nothing is ever busy in it.
#include "kavro_editor/app/editor_seam.h"

namespace kavro_editor::app {

bool draw_editor(KavroApp&, const ui::Ui&, const ui::Rect&, kavro_os::window::Context&) { return false; }

bool editor_busy(const KavroApp&) { return false; }

} // namespace kavro_editor::app

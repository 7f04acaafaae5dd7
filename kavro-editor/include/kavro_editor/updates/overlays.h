#pragma once
// The release notes over the application: once per run the notes of a newly installed version open by
// themselves, and the open notes window is drawn over everything else and closed on "OK" or Escape.

#include "kavro_editor/ui.h"
#include "kavro_editor/updates/whats_new.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::updates {

/// The what's-new store of the application's data folder for the running version.
[[nodiscard]] whats_new::WhatsNew whats_new_of(const app::PageServices& app);

/// Once per frame after the pages and sheets: opens the notes of a new version once per run, draws the open notes
/// window over `screen` and closes it when asked (`escaped`: Escape was pressed in this frame); closing the notes
/// of a new version marks them seen, so they do not open again.
void overlays(app::PageServices& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen,
              bool escaped);

}  // namespace kavro_editor::updates

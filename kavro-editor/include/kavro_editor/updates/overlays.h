#pragma once
// What the updater puts over the application: the beta window, the release notes (once per run the notes of a newly
// installed version open by themselves; closed on "OK" or Escape) and the update card in the top-right corner.

#include <string_view>

#include "kavro_editor/ui.h"
#include "kavro_editor/updates/whats_new.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::updates {

class Updates;

/// Hands the feed's download address `url` of a newer version to the desktop's opener; an address not of the feed's
/// kind is not opened.
void open_download(app::PageServices& app, std::string_view url);

/// The what's-new store of the application's data folder for the running version.
[[nodiscard]] whats_new::WhatsNew whats_new_of(const app::PageServices& app);

/// Once per frame after the pages and sheets, at most one of: the beta window; the notes (those of a new version
/// open once per run by themselves; `escaped`: Escape was pressed in this frame; closing the notes of a new version
/// marks them seen, so they do not open again); the update card, its top 12 points below `top`. `front` is the
/// updater (none: no card); `busy`: work is running that an update must not cut short.
void overlays(app::PageServices& app, const kavro_editor::ui::Ui& ui, const kavro_editor::ui::Rect& screen, float top,
              bool escaped, Updates* front, bool busy);

}  // namespace kavro_editor::updates

#pragma once
// The Trash drawer: trashed projects with their days left, restored, deleted for good or emptied after a
// confirmation.

#include <cstdint>
#include <string>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::trash {

/// Draws the drawer over the right of `area` for one frame and handles its clicks.
void drawer(app::PageServices& app, const ui::Ui& ui, const ui::Rect& area);

/// "{n} day{s} left".
[[nodiscard]] std::string days_left_words(std::uint64_t days);
/// The footer: "{n} project{s} · {total size}".
[[nodiscard]] std::string footer_words(std::size_t count, std::uint64_t bytes);

}  // namespace kavro_editor::trash

#pragma once
// The home page of the editor edition: the project overview with its two cards and the project section, or the
// welcome with every way to start a first project.

#include <string>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::home {

/// Draws the whole page into the page rectangle: a scroll area holding `home`.
void page(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);
/// The page body at the scroll area's origin (left, top), `width` available, the page `height`; returns the
/// height it used.
float home(app::PageServices& app, const ui::Ui& ui, float left, float top, float width, float height);

/// "{n} project{s} · last saved {when}".
[[nodiscard]] std::string summary_line(std::size_t count, std::string_view when);

/// Whether the two cards sit side by side for a window content this wide.
[[nodiscard]] constexpr bool wide_cards(float content_width) { return content_width > 1240; }

}  // namespace kavro_editor::home

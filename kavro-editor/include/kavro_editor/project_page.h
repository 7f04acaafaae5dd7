#pragma once
// The page of a project the editor does not show: that it is being opened, why it could not be opened, or its name, its
// facts, the repairs made while reading it and what of it the editor cannot show yet.

#include <string>
#include <vector>

#include "kavro_core/validate.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::project_page {

/// "{frame} · {length} · {n} cut(s) · edited {when} · file version {v}" of an opened project.
[[nodiscard]] std::string facts_line(const kavro_core::model::Project& project, std::string_view edited);

/// The sentence of the editor panel for the features the editor cannot show yet (none: the promise that the
/// project will open in the editor).
[[nodiscard]] std::string coming_sentence(const std::vector<std::string>& missing);

/// The page's title while the project named `name` is read: "Opening “{name}”…", or "Opening the project…" for a
/// project not listed.
[[nodiscard]] std::string opening_title(std::string_view name);

/// Height of the editor panel for `missing` features: three names a line.
[[nodiscard]] float panel_height(std::size_t missing);

/// Draws the page over `page` while the application's page is a project the editor does not show; "Back to Home"
/// goes home.
void page(app::PageServices& app, const ui::Ui& ui, const ui::Rect& page);

}  // namespace kavro_editor::project_page

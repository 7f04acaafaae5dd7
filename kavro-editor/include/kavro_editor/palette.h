#pragma once
// The command palette of the pages outside the editor: a search field over the matching projects and actions;
// the arrow keys move the highlight, Enter or a click runs it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class PageServices;
}
namespace kavro_editor::home::view {
struct HomeProject;
}

namespace kavro_editor::palette {

namespace entry {
struct Project {
    std::string id;
    std::string name;
    std::string facts;  ///< "{frame} · {length}"
    bool operator==(const Project&) const = default;
};
struct Action {
    std::string label;
    std::string id;
    std::string icon;
    bool operator==(const Action&) const = default;
};
}  // namespace entry
using Entry = std::variant<entry::Project, entry::Action>;

/// The entries matching `query` (trimmed, any case): at most six of `projects` (the home list), then the actions.
/// With `cloud` (the account backup runs) the actions end with "From my account".
[[nodiscard]] std::vector<Entry> entries(std::span<const home::view::HomeProject> projects, std::string_view query,
                                         bool cloud = false);

/// Runs an entry (the palette is already closed): opens the project or runs the action.
void run(app::PageServices& app, const Entry& entry);

/// Draws the palette over `page` while it is open, and runs what is chosen.
void palette(app::PageServices& app, const ui::Ui& ui, const ui::Rect& page);

}  // namespace kavro_editor::palette

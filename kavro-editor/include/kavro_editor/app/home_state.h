#pragma once
// State of the pages outside the editor kept by the application object: the shape filter and the picked projects,
// the pending confirmation, the open home menu, a rename in progress and the command palette.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "kavro_editor/home/view.h"

namespace kavro_editor::app {

namespace confirm {
/// "Move to Trash?" for these projects.
struct Trash {
    std::vector<std::string> ids;
    bool operator==(const Trash&) const = default;
};
/// "Empty Trash".
struct EmptyTrash {
    bool operator==(const EmptyTrash&) const = default;
};
/// "Delete forever" for one trashed project.
struct DeleteForever {
    std::string id;
    bool operator==(const DeleteForever&) const = default;
};
/// "Quit without saving?": the open project's last save failed with `reason`.
struct QuitUnsaved {
    std::string reason;
    bool operator==(const QuitUnsaved&) const = default;
};
/// "Leave without saving?": going back to Home while the open project's last save failed with `reason`.
struct LeaveUnsaved {
    std::string reason;
    bool operator==(const LeaveUnsaved&) const = default;
};
}  // namespace confirm
/// The confirmation waiting in the confirmation box.
using Confirm = std::variant<confirm::Trash, confirm::EmptyTrash, confirm::DeleteForever, confirm::QuitUnsaved,
                             confirm::LeaveUnsaved>;

namespace menu {
/// The home sort menu, its top-left corner at (x, y).
struct Sort {
    float x = 0;
    float y = 0;
    bool operator==(const Sort&) const = default;
};
/// The menu of one project card or row.
struct Card {
    std::string id;
    float x = 0;
    float y = 0;
    bool operator==(const Card&) const = default;
};
}  // namespace menu
/// The open home menu.
using HomeMenu = std::variant<menu::Sort, menu::Card>;

/// A rename in progress on the home screen: the project and the edited text.
struct Renaming {
    std::string id;
    std::string text;
    bool operator==(const Renaming&) const = default;
};

/// What the home, templates and projects pages show beside the lists: filter, picks, menus, rename and palette.
struct HomeUi {
    home::view::ShapeFilter shape_filter = home::view::ShapeFilter::All;
    std::set<std::string> picked;
    std::optional<Confirm> confirm;
    std::optional<HomeMenu> home_menu;
    std::optional<Renaming> renaming;
    /// The home project under the pointer in this frame.
    std::optional<std::string> hovered;

    /// Opens the command palette with an empty query and the first entry highlighted.
    void open_palette() {
        palette_open = true;
        palette_query.clear();
        palette_pick = 0;
    }
    bool palette_open = false;
    std::string palette_query;
    std::size_t palette_pick = 0;
};

}  // namespace kavro_editor::app

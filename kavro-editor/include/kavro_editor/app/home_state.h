#pragma once
// State of the home screen kept by the application object: the pending confirmation, the open home menu and a
// rename in progress.

#include <string>
#include <variant>
#include <vector>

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
}  // namespace confirm
/// The confirmation waiting in the confirmation box.
using Confirm = std::variant<confirm::Trash, confirm::EmptyTrash, confirm::DeleteForever>;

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

}  // namespace kavro_editor::app

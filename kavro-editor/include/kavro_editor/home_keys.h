#pragma once
// The key commands of the pages outside the editor: the command palette, closing what is open, a new project, and
// opening, renaming, duplicating, exporting or trashing the project under the pointer or the selection.

#include <span>
#include <string>
#include <string_view>

namespace kavro_editor::app {
class PageServices;
}

namespace kavro_editor::keys {

/// What the keys do to the project under the pointer (or the one of the open card menu, or the selection).
enum class ProjectCommand { Open, Rename, Duplicate, Export, Trash };

struct ProjectKey {
    ProjectCommand command;
    std::string_view combo;  ///< in the window's form ("Mod+KeyD")
    bool any_modifiers;      ///< whether the key also works with modifiers held
};

/// The one table of the project keys: `handle` runs them and the card menu shows the first of each as its hint.
inline constexpr ProjectKey PROJECT_KEYS[] = {
    {ProjectCommand::Open, "Enter", false},         {ProjectCommand::Rename, "F2", true},
    {ProjectCommand::Duplicate, "Mod+KeyD", false}, {ProjectCommand::Export, "Mod+KeyE", false},
    {ProjectCommand::Trash, "Backspace", true},     {ProjectCommand::Trash, "Delete", true},
};

/// The label of the first key of `command` as this system writes it ("Ctrl+D").
[[nodiscard]] std::string hint(ProjectCommand command);

/// Runs the commands of this frame's keys ("Mod+" is Control here). Call once per frame before drawing a page
/// other than the editor.
void handle(app::PageServices& app, std::span<const std::string> pressed);

}  // namespace kavro_editor::keys

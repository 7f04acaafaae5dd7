#pragma once
// What the sidebar's row menus do to this edition's own chats and projects: rename, pin, move a chat into another
// project, archive and bring back, delete, and export a project's package. Each change is written to the chat's
// file (or the project's) at once; the lists are read again after it. The earlier edition's chats and projects
// are shown read only and refused in one sentence. Every action is a row of the application's command table
// (`add_commands`), so the menus, the palette and the assistant's tools reach it the same way.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace kavro_editor::app {
class KavroApp;
}
namespace kavro_editor::editor::commands {
class Table;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::rows {

/// What an action came to: the sentence it says when done, or the one sentence of why nothing changed.
using Said = tl::expected<std::string, std::string>;

/// The file in the data folder that keeps the pinned projects' ids, in the order pinned.
inline constexpr std::string_view PINNED_PROJECTS = "pinned-projects.json";

/// The pinned projects' ids kept in `data_dir`; empty when the file is missing or does not read as a list of ids.
[[nodiscard]] std::vector<std::string> pinned_projects(const std::filesystem::path& data_dir);

/// Gives chat `id` the title `name` (trimmed; at most 200 characters).
[[nodiscard]] Said rename_chat(screens::ChatUi& state, std::string_view id, std::string_view name);
/// Pins chat `id` above the others of its list, or unpins it when it is pinned.
[[nodiscard]] Said pin_chat(screens::ChatUi& state, std::string_view id);
/// Archives chat `id` (it leaves the sidebar for Settings › General › Archived chats) or, with `archived` false,
/// brings it back.
[[nodiscard]] Said archive_chat(screens::ChatUi& state, std::string_view id, bool archived);
/// Moves chat `id` into project `project` of the own projects root, or out of every project when none.
[[nodiscard]] Said move_chat(screens::ChatUi& state, const std::filesystem::path& data_dir,
                             const std::filesystem::path& projects, std::string_view id,
                             const std::optional<std::string>& project);
/// Deletes chat `id`'s file, and only it: the project it was in and every other chat stay.
[[nodiscard]] Said delete_chat(screens::ChatUi& state, std::string_view id);
/// Pins project `id` above the other projects, or unpins it when it is pinned.
[[nodiscard]] Said pin_project(screens::ChatUi& state, const std::filesystem::path& data_dir, std::string_view id);

/// Registers the row actions into `table`, each run with its argument after the first ":":
/// "chatRename:{id}:{name}", "chatPin:{id}", "chatMove:{id}:{project id, empty for none}", "chatArchive:{id}",
/// "chatRestore:{id}", "chatDelete:{id}", "projectRename:{id}:{name}", "projectPin:{id}", "projectExport:{id}",
/// "projectNewChat:{id}".
void add_commands(editor::commands::Table& table, app::KavroApp& app);

}  // namespace kavro_editor::chat::rows

#pragma once
// What the sidebar's row menus do to this edition's own chats and projects: rename, pin, move a chat into another
// project, archive and bring back, delete, and export a project's package. A chat's new title, pin, archiving or
// project and a project's new name show at once, and a chat's move and delete are shown on its row while they are
// done; the files are written (moved, removed) on the store's job, never on the UI thread. The lists are read again
// once the write is in, and a write that fails puts the old state back, leaves a chat's file where it was and says
// so. A chat being moved or deleted takes no other change until its answer is in. The earlier edition's chats and
// projects are shown read only and refused in one sentence. Every action is a row of the application's command
// table (`add_commands`), so the menus, the palette and the assistant's tools reach it the same way.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/restore_voice.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/chat/error.h"
#include "kavro_editor/chat/sources.h"

namespace kavro_editor::chat {
class AppSide;
}
namespace kavro_editor::editor::commands {
class Table;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}
namespace kavro_editor::chat::rows {

/// What an action came to: the sentence it says when done, or the one sentence of why nothing changed.
using Said = tl::expected<std::string, ChatError>;

/// A change of one chat's row asked for and shown at once, while its file is written on a job.
struct RowWrite {
    enum class Key { Title, Pinned, Archived, Project, Deleted };
    std::string chat;
    Key key = Key::Title;
    std::string title, old_title;  ///< for `Key::Title`
    bool flag = false;             ///< the new pin or archiving, for those two (the old one is its opposite)
    /// For `Key::Project`: the project the chat goes into and the one it leaves (none: no project), and its file
    /// once moved.
    std::optional<std::string> project, old_project;
    std::filesystem::path moved_to;
    /// For `Key::Project` and `Key::Deleted`: the chat's row as listed when asked (its file then).
    sources::ChatRow row;
    /// For `Key::Deleted`: the chat was the open one (it closes at once and opens again when the delete fails).
    bool was_open = false;
    std::string said;  ///< said once the write is in
    /// The write's answer (true: written), sent once by the job.
    std::shared_ptr<kavro_core::work::Channel<bool>> done = std::make_shared<kavro_core::work::Channel<bool>>();
    std::optional<bool> written;  ///< the answer once taken
    bool listed_after = false;    ///< a reading of the lists was started after the answer came
    /// Shows a title, pin or archiving on `row` (of the same chat), or the old state when the write failed.
    void show_on(sources::ChatRow& row) const;
};

/// Once a frame: takes the answers of the row writes (a written change is said, a failed one is shown undone again,
/// also in the open chat), and asks for the lists to be read again after each answer.
void take_row_writes(AppSide& app, screens::ChatUi& state);
/// A reading of the lists starts: the writes answered so far are in the files it reads.
void lists_asked(screens::ChatUi& state);
/// A reading of the lists came in (`state.live`'s listing): the row writes it may predate are shown on it again and
/// those it read after are done with.
void show_row_writes(screens::ChatUi& state);
/// What is being done to chat `id`'s file while a move or a delete of it waits for its answer ("Moving…",
/// "Deleting…"); empty when nothing is. The chat is not read nor changed again until then.
[[nodiscard]] std::string pending(const screens::ChatUi& state, std::string_view id);

/// The file in the data folder that keeps the pinned projects' ids, in the order pinned.
inline constexpr std::string_view PINNED_PROJECTS = "pinned-projects.json";

/// The pinned projects' ids kept in `data_dir`; empty when the file is missing or does not read as a list of ids.
[[nodiscard]] std::vector<std::string> pinned_projects(const std::filesystem::path& data_dir);

/// Gives chat `id` the title `name` (trimmed; at most 200 characters). This and the two below show the change at
/// once and write it on `app`'s store job (a `RowWrite`): the sentence saying it is done comes with the answer, so
/// the one returned is empty.
[[nodiscard]] Said rename_chat(AppSide& app, screens::ChatUi& state, std::string_view id, std::string_view name);
/// Pins chat `id` above the others of its list, or unpins it when it is pinned.
[[nodiscard]] Said pin_chat(AppSide& app, screens::ChatUi& state, std::string_view id);
/// Archives chat `id` (it leaves the sidebar for Settings › General › Archived chats) or, with `archived` false,
/// brings it back.
[[nodiscard]] Said archive_chat(AppSide& app, screens::ChatUi& state, std::string_view id, bool archived);
/// Moves chat `id` into project `project` of the own projects root, or out of every project when none. Its file
/// goes to the data folder's chats, naming the project. Shown at once where it goes, its row saying that it is being
/// moved, and written on the store's job; a move that fails leaves the file where it was and says so.
[[nodiscard]] Said move_chat(AppSide& app, screens::ChatUi& state, std::string_view id,
                             const std::optional<std::string>& project);
/// Deletes chat `id`'s file, and only it: the project it was in and every other chat stay. The chat closes at once
/// when open and its row shows that it is being deleted while the file is removed on the store's job; it leaves the
/// lists once the file is gone, and a removal that fails leaves it listed (and opens it again) and says so.
[[nodiscard]] Said delete_chat(AppSide& app, screens::ChatUi& state, std::string_view id);
/// Pins project `id` above the other projects, or unpins it when it is pinned.
[[nodiscard]] Said pin_project(screens::ChatUi& state, const std::filesystem::path& data_dir, std::string_view id);

/// Makes an empty project named `name` (checked as the store checks names) on the store's job; once it is made the
/// lists are read again and the welcome page's next message begins its first chat (`state.made_project`).
[[nodiscard]] Said new_project(AppSide& app, screens::ChatUi& state, std::string_view name);
/// Brings project `id` back to its kept version `step` through the store's version history, as the editor's
/// versions do: the document open now is kept as a restore point first, and `step` becomes the current one. Done
/// on the store's job; a project open in the editor is refused (the editor's own versions restore it there).
[[nodiscard]] Said restore_point(AppSide& app, screens::ChatUi& state, std::string_view id, std::string_view step);
/// What the store's job does for `restore_point` (any thread but the UI's): which voiceover the restored video
/// plays with.
[[nodiscard]] app::StoreResult<kavro_core::restore_points::VoiceBack> restore_point_in(app::ProjectStore& store,
                                                                                       const std::string& id,
                                                                                       const std::string& step);
/// What is said once a restore put its video back with no voiceover of its own left: it plays without one.
[[nodiscard]] std::string restored_without_voice(std::string_view name);

/// Registers the row actions into `table`, each run with its argument after the first ":":
/// "chatRename:{id}:{name}", "chatPin:{id}", "chatMove:{id}:{project id, empty for none}", "chatArchive:{id}",
/// "chatRestore:{id}", "chatDelete:{id}", "projectRename:{id}:{name}", "projectPin:{id}", "projectExport:{id}",
/// "projectNewChat:{id}", "projectRestore:{id}:{step id}".
void add_commands(editor::commands::Table& table, AppSide& app);

}  // namespace kavro_editor::chat::rows

#pragma once
// A chat's file and its writes: made on the UI thread or handed to a job, one writer at a time per file, the newest
// copy only, and readers given the copy still waiting instead of the file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_editor/chat/error.h"

namespace kavro_editor::chat::agent_chat {

namespace fs = std::filesystem;

/// One chat's file in memory. Every write of a chat goes through `save`.
struct ChatFile {
    fs::path path;
    kavro_core::json::Value doc;  ///< always an object
    bool writable = true;         ///< false for a chat of the earlier edition, shown but never written

    /// A new chat in `folder` ("chat-" and 12 hex digits, ".json"), titled from `message`; nothing is written yet.
    [[nodiscard]] static ChatFile make(const fs::path& folder, std::string_view message, std::string_view now);
    /// Checks and writes the document whole; one sentence when it cannot.
    [[nodiscard]] tl::expected<void, ChatError> save() const;
    /// The document's "id" text; empty when it has none.
    [[nodiscard]] std::string id() const;
    /// The "events" array, made an empty one first when it is missing or not an array.
    [[nodiscard]] kavro_core::json::Array& events_mut();
};

/// Reads the chat file at `path`, sets its `key` to `value` and writes it back whole, with no `save` in between (a
/// change of one row's title or flag made on a job); one sentence when it cannot. Any thread.
[[nodiscard]] tl::expected<void, ChatError> change_saved(const fs::path& path, std::string_view key,
                                                         kavro_core::json::Value value);

/// Moves the chat file at `from` to `to` with its "projectId" set to `project` (null: none), with no `save` in
/// between (the same path: only the project changes); one sentence when it cannot, and then the chat is where it
/// was. Until `move_taken(from)`, a save of a copy that still names `from` is written to `to` with that project.
/// Any thread.
[[nodiscard]] tl::expected<void, ChatError> move_saved(const fs::path& from, const fs::path& to,
                                                       kavro_core::json::Value project);
/// A move's answer has been taken: the copies in memory name its new file and project now. Any thread.
void move_taken(const fs::path& from);
/// Removes the chat file at `path`, with no `save` in between; a file gone already counts as removed. One
/// sentence when it cannot. Any thread.
[[nodiscard]] tl::expected<void, ChatError> remove_saved(const fs::path& path);

/// The largest chat text a save writes.
inline constexpr std::size_t MAX_CHAT_TEXT = 16u << 20;

/// How the failure of a write handed to a job is told: logged (a tool call's), or shown (a turn's end).
enum class SaveFailure : std::uint8_t { Logged, Shown };
/// A write handed to a job has been made: how its failure is told, and the failure (none: written).
struct ChatWritten {
    SaveFailure failure = SaveFailure::Logged;
    std::optional<ChatError> error;
};
/// Where the answer of a write handed to a job goes.
using WriteAnswers = kavro_core::work::Channel<ChatWritten>;
/// Hands a copy of a chat to be written by the next `write_queued` of its path, as `save` writes it, with its
/// answer sent on `answer` by whoever writes it; a newer copy of the same file handed over before then replaces it
/// (only the newest is written), and so does a `save` of the file. Cheap: nothing is checked or written here. Any
/// thread.
void queue_write(std::shared_ptr<const ChatFile> file, SaveFailure failure, std::shared_ptr<WriteAnswers> answer);
/// Writes the copy of `path` still waiting, after any chat write under way; false when no copy waited. Blocks for
/// the write: a job's body.
bool write_queued(const fs::path& path);
/// Writes every copy still waiting and waits for a write under way (before the chats are listed from their files,
/// and when the program quits). Blocks.
void write_all_queued();
/// The chat at `path` as it is about to be on disk: the copy waiting or being written, else the file (as `save`
/// would write it again). One sentence when there is no copy and the file cannot be read as a chat. Whatever reads
/// a chat file takes this instead. Any thread.
[[nodiscard]] tl::expected<ChatFile, ChatError> newest_copy(const fs::path& path);

}  // namespace kavro_editor::chat::agent_chat

// Every write of a chat file: the checked whole-file write, the changes of one key, moves and removals made on
// jobs, and the copies of the open chat handed to a job to write later.
//
// A chat that a reply writes into changes at every tool call the reply makes. Checking, printing and flushing the
// whole file to the disk each time held up the frame (a long chat on a busy disk: 30 ms), so the chat agent hands
// copies to a job instead, and only the newest copy of a file still waiting is written. Whatever reads or changes
// a chat file takes a waiting copy for the file's content, so that nothing works from a file that is about to be
// replaced.
#include "kavro_editor/chat/chat_writes.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <vector>

#include "kavro_core/fsx.h"
#include "kavro_editor/chat/agent_chat.h"
#include "kavro_editor/chat/sources.h"
#include "kavro_os/fs.h"

namespace kavro_editor::chat::agent_chat {

namespace ch = kavro_core::chats;
namespace jv = kavro_core::json;

namespace {

// Every write of a chat file, one at a time: a change read and written back on a job (`change_saved`) never writes
// over a save of the open chat made between its reading and its writing. Held for a whole write: the UI thread
// takes it only to save there and then.
std::mutex& chat_writes() {
    static std::mutex writes;
    return writes;
}

// The chats moved on a job whose answer the UI thread has not taken yet: old file → new file and project.
struct Moved {
    fs::path to;
    jv::Value project;
};
std::map<fs::path, Moved>& moved() {
    static std::map<fs::path, Moved> out;
    return out;
}

// The copies handed over and not yet on disk, by file: the newest waiting to be written, and the one being written
// now. Guarded by its own lock, held only to look a copy up or swap one: the UI thread never waits for a write.
struct Queued {
    std::shared_ptr<const ChatFile> waiting;
    std::shared_ptr<const ChatFile> writing;
    SaveFailure failure = SaveFailure::Logged;
    std::shared_ptr<WriteAnswers> answer;
};
struct Queue {
    std::mutex lock;
    std::map<fs::path, Queued> files;
};
Queue& queue() {
    static Queue q;
    return q;
}

// Takes the copy of `path` still waiting, if any: whoever takes it writes it (or what it became).
std::shared_ptr<const ChatFile> take_waiting(const fs::path& path) {
    auto& q = queue();
    const std::lock_guard lock(q.lock);
    const auto at = q.files.find(path);
    if (at == q.files.end()) return nullptr;
    auto file = std::move(at->second.waiting);
    if (!at->second.writing) q.files.erase(at);
    return file;
}

tl::expected<void, ChatError> write_file(const ChatFile& file) {
    const auto& [path, doc, writable] = file;
    if (!writable)
        return tl::make_unexpected(
            chat_error("read-only", fmt::format("{}'s chats are read only here.", sources::EARLIER_NAME)));
    if (auto r = ch::validate_chat(doc); !r) {
        return tl::make_unexpected(
            chat_error("not-a-chat", fmt::format("The chat can't be saved: {}.", r.error().message)));
    }
    const std::string text = jv::to_text(doc);
    if (text.size() > MAX_CHAT_TEXT)
        return tl::make_unexpected(chat_error("too-large", "The chat is too large to save."));
    if (path.has_parent_path()) {
        if (auto made = kavro_os::make_folders(path.parent_path()); !made) {
            return tl::make_unexpected(chat_error("not-saved", made.error().text));
        }
    }
    if (auto written = kavro_core::fsx::atomic_write(path, text); !written) {
        return tl::make_unexpected(chat_error("not-saved", written.error().text));
    }
    return {};
}

// A copy naming a file just moved (read before the move and saved before its answer was taken) is written where
// the chat went, in its new project, instead of bringing the old file back.
tl::expected<void, ChatError> write_chat(const ChatFile& file) {
    const auto at = moved().find(file.path);
    if (at == moved().end()) return write_file(file);
    ChatFile there{at->second.to, file.doc, file.writable};
    if (there.doc.is_object()) there.doc.as_object()["projectId"] = at->second.project;
    return write_file(there);
}

// The copy of `path` waiting or being written, if any.
std::shared_ptr<const ChatFile> queued(const fs::path& path) {
    auto& q = queue();
    const std::lock_guard lock(q.lock);
    const auto at = q.files.find(path);
    if (at == q.files.end()) return nullptr;
    return at->second.waiting ? at->second.waiting : at->second.writing;
}

// The chat at `path` as it is about to be on disk: `copy`, the copy of it handed over and not yet written, else
// the file. Whatever reads or changes a chat file starts from this.
tl::expected<ChatFile, ChatError> copy_else_file(const fs::path& path, const std::shared_ptr<const ChatFile>& copy) {
    if (copy) return *copy;
    auto read = ch::read_chat_file(path);
    if (!read) return tl::make_unexpected(chat_error("not-read", read.error().message));
    return ChatFile{path, std::move(read->tree), true};
}

}  // namespace

// The newest content of the chat at `from`, to be written at `to`; the copy waiting is taken, as the caller's write
// replaces it. Refused when it holds no chat. Called with the chat writes' lock held, so no copy is being written.
static tl::expected<ChatFile, ChatError> newest_chat(const fs::path& from, const fs::path& to) {
    auto file = copy_else_file(from, take_waiting(from));
    if (!file) return tl::make_unexpected(file.error());
    if (!file->doc.is_object()) {
        return tl::make_unexpected(chat_error("not-a-chat", "The chat file does not hold a chat."));
    }
    return ChatFile{to, std::move(file->doc), true};
}

tl::expected<void, ChatError> ChatFile::save() const {
    const std::lock_guard lock(chat_writes());
    // A copy handed over before is older than this one: it is not written after it.
    (void)take_waiting(path);
    return write_chat(*this);
}

tl::expected<void, ChatError> change_saved(const fs::path& path, std::string_view key, jv::Value value) {
    const std::lock_guard lock(chat_writes());
    auto file = newest_chat(path, path);
    if (!file) return tl::make_unexpected(file.error());
    file->doc.as_object()[key] = std::move(value);
    return write_chat(*file);
}

tl::expected<void, ChatError> move_saved(const fs::path& from, const fs::path& to, jv::Value project) {
    const std::lock_guard lock(chat_writes());
    auto found = newest_chat(from, to);
    if (!found) return tl::make_unexpected(found.error());
    ChatFile& file = *found;
    file.doc.as_object()["projectId"] = project;
    // A file already where the chat goes (a copy of it) is put back as it was if the chat cannot leave its place.
    std::optional<std::string> there_before;
    if (from != to) there_before = kavro_core::fsx::read_file(to, MAX_CHAT_TEXT + 1);
    if (auto written = write_file(file); !written) return written;
    std::error_code ec;
    if (from != to && !fs::remove(from, ec) && ec) {
        // The chat stays where it was: the copy just written goes again, or gives way to the one it replaced.
        if (!there_before || !kavro_core::fsx::atomic_write(to, *there_before)) kavro_os::remove_quietly(to);
        return tl::make_unexpected(chat_error("not-moved", kavro_os::os_error(ec).text));
    }
    moved()[from] = Moved{to, std::move(project)};
    return {};
}

void move_taken(const fs::path& from) {
    const std::lock_guard lock(chat_writes());
    moved().erase(from);
}

tl::expected<void, ChatError> remove_saved(const fs::path& path) {
    const std::lock_guard lock(chat_writes());
    (void)take_waiting(path);
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) return tl::make_unexpected(chat_error("not-removed", kavro_os::os_error(ec).text));
    return {};
}

void queue_write(std::shared_ptr<const ChatFile> file, SaveFailure failure, std::shared_ptr<WriteAnswers> answer) {
    auto& q = queue();
    const std::lock_guard lock(q.lock);
    auto& queued = q.files[file->path];
    // Coalesced copies keep the loudest way of telling their failure: a turn's end is shown.
    queued.failure = queued.waiting ? std::max(queued.failure, failure) : failure;
    queued.waiting = std::move(file);
    queued.answer = std::move(answer);
}

bool write_queued(const fs::path& path) {
    const std::lock_guard lock(chat_writes());
    auto& q = queue();
    std::shared_ptr<const ChatFile> file;
    SaveFailure failure = SaveFailure::Logged;
    std::shared_ptr<WriteAnswers> answer;
    {
        const std::lock_guard held(q.lock);
        const auto at = q.files.find(path);
        if (at == q.files.end() || !at->second.waiting) return false;
        file = std::move(at->second.waiting);
        failure = at->second.failure;
        answer = std::move(at->second.answer);
        at->second.writing = file;
    }
    auto written = write_chat(*file);
    {
        const std::lock_guard held(q.lock);
        const auto at = q.files.find(path);
        if (at != q.files.end()) {
            at->second.writing.reset();
            if (!at->second.waiting) q.files.erase(at);
        }
    }
    if (answer) {
        (void)answer->send(
            ChatWritten{failure, written ? std::nullopt : std::optional<ChatError>(std::move(written.error()))});
    }
    return true;
}

void write_all_queued() {
    std::vector<fs::path> paths;
    {
        auto& q = queue();
        const std::lock_guard lock(q.lock);
        for (const auto& [path, queued] : q.files) paths.push_back(path);
    }
    for (const auto& path : paths) (void)write_queued(path);
    // A write under way when this began has ended once its lock could be taken.
    const std::lock_guard lock(chat_writes());
}

tl::expected<ChatFile, ChatError> newest_copy(const fs::path& path) { return copy_else_file(path, queued(path)); }

}  // namespace kavro_editor::chat::agent_chat

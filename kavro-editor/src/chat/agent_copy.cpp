// "Continue here": an earlier-edition chat becomes this edition's own by copying it, off the UI thread.

#include <fmt/format.h>

#include "kavro_editor/chat/agent_chat.h"

namespace kavro_editor::chat::agent_chat {

namespace {

// Looks at the path itself without following a link, so a link to a file does not count. A missing
// path or a failed lookup gives false instead of throwing.
bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

}  // namespace

std::string io_text(const std::error_code& ec) { return fmt::format("{} (os error {})", ec.message(), ec.value()); }

// Copies depth first and stops at the first error, leaving behind what was already written.
// Because existing files are overwritten, running it again over a partial copy works. Files found
// only in the target stay there.
tl::expected<void, std::error_code> copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return tl::make_unexpected(ec);
    fs::directory_iterator it(from, ec);
    if (ec) return tl::make_unexpected(ec);
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return tl::make_unexpected(ec);
        // The entry's own status is read, not that of a link's target, so a link to a parent
        // folder cannot send the recursion round in circles.
        const auto status = it->symlink_status(ec);
        if (ec) return tl::make_unexpected(ec);
        const fs::path target = to / it->path().filename();
        if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return tl::make_unexpected(ec);
        } else if (fs::is_directory(status)) {
            if (auto inner = copy_tree(it->path(), target); !inner) return inner;
        }
        // Links, sockets and devices are not part of a project.
    }
    // A failed increment turns the iterator into the end one, which leaves the loop before the
    // check inside it runs. Without this line a half-read folder would count as copied.
    if (ec) return tl::make_unexpected(ec);
    return {};
}

// All four folders must be known, though a project chat uses just the two project ones. An
// existing copy counts as success and is left untouched, so work already done in it is not
// overwritten.
tl::expected<void, ChatError> copy_chat(const CopyFolders& folders, std::string_view chat_id,
                                        const std::optional<std::string>& project) {
    if (!folders.earlier_projects || !folders.projects || !folders.earlier_data || !folders.data) {
        return tl::make_unexpected(chat_error("no-folders", "Kavro AI couldn\u2019t find where to copy this chat."));
    }
    if (project) {
        if (regular_file(*folders.projects / *project / "project.json")) return {};
        if (auto copied = copy_tree(*folders.earlier_projects / *project, *folders.projects / *project); !copied) {
            return tl::make_unexpected(chat_error("not-copied", io_text(copied.error())));
        }
        return {};
    }
    const fs::path chats = *folders.data / "chats";
    std::error_code ec;
    fs::create_directories(chats, ec);
    if (ec) return tl::make_unexpected(chat_error("not-copied", io_text(ec)));
    const std::string name = fmt::format("{}.json", chat_id);
    if (regular_file(chats / name)) return {};
    // With no overwrite option, anything already at the target that is not a regular file, such as
    // a link, ends in an error and is not replaced.
    fs::copy_file(*folders.earlier_data / "chats" / name, chats / name, fs::copy_options::none, ec);
    if (ec) return tl::make_unexpected(chat_error("not-copied", io_text(ec)));
    return {};
}

void continue_here(ChatHost& host, const live::Live& lists, const CopyFolders& folders, const StartJob& start) {
    const auto& open = host.open_chat();
    if (!open || !folders.earlier_projects || !folders.projects) return;
    const auto where = lists.find(*open);
    if (!where) return;
    if (!folders.earlier_data || !folders.data) {
        host.toast("Kavro AI couldn\u2019t find where to copy this chat.");
        return;
    }
    host.toast("Copying this chat to Kavro AI\u2026");
    // A copy still running is left to finish; only the newest one's result is shown.
    auto reader = std::make_shared<kavro_core::work::Channel<tl::expected<void, ChatError>>>();
    // Stored before the job's capture moves the pointer out; the other way round, this would keep
    // a null reader. Replacing an older reader is harmless to its job, which holds its own share
    // of the channel.
    host.agent().copy_reader = reader;
    // The job gets copies of the folders, id and project, so it touches neither the host nor the
    // lists while it runs.
    start([to = std::move(reader), folders, id = *open, project = where->project] {
        (void)to->send(copy_chat(folders, id, project));
    });
}

// Meant to be called repeatedly: it returns at once while no copy is pending or the result has not
// arrived. A failed copy leaves the open chat as it was.
void copy_done(ChatHost& host) {
    auto& reader = host.agent().copy_reader;
    if (!reader) return;
    auto got = reader->try_receive();
    if (!got) return;
    // Dropped before the result is handled, so one result gives one message.
    reader.reset();
    if (!*got) {
        host.toast(fmt::format("The chat wasn\u2019t copied: {}", got->error()));
        return;
    }
    host.toast("Copied \u2014 you can chat in it now.");
    host.held().reset();
    host.open_chat().reset();
    host.invalidate_thread();
    host.reread_chats();
}

}  // namespace kavro_editor::chat::agent_chat

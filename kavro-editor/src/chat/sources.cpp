/*
 * Finds the folders that hold projects and chats, then lists and reads the chats in them.
 * `Source::find` takes the places from the environment or hands the usual ones to `find_in`; the
 * resulting `Source` is what `list` and `read_chat` work on. A chat belongs either to a project,
 * under that project's "chats" folder, or to none, under the data folder's, and the record inside
 * must agree with where the file lies.
 */
#include "kavro_editor/chat/sources.h"

#include <algorithm>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_os/folders.h"

namespace kavro_editor::chat::sources {

namespace {

// A variable set to an empty string is treated as unset.
std::optional<std::string> set_env(const char* name) {
    auto v = kavro_os::folders::env(name);
    if (v && v->empty()) v.reset();
    return v;
}

// The error code overload makes an unreadable path a plain "no" instead of an exception; `is_file`
// does the same.
bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The "projectsRoot" of a data folder's "config.json"; any fault on the way simply means none.
std::optional<fs::path> configured_projects(const fs::path& data) {
    if (!is_file(data / "config.json")) return std::nullopt;
    // The read is given a limit of 1 MiB (1u << 20).
    const auto text = kavro_core::fsx::read_file(data / "config.json", 1u << 20);
    if (!text) return std::nullopt;
    const auto doc = kavro_core::json::parse(*text);
    if (!doc || !doc->is_object()) return std::nullopt;
    const auto* root = doc->get_object().if_contains("projectsRoot");
    // Only an absolute path is taken: "/Volumes/Work" passes, "~/Work" does not. The emptiness
    // test has to precede `front()`.
    if (root == nullptr || !root->is_string() || root->get_string().empty() || root->get_string().front() != '/') {
        return std::nullopt;
    }
    return fs::path(std::string(root->get_string()));
}

}  // namespace

std::optional<Source> Source::find() {
    const auto data = set_env("KAVRO_AI_SOURCE");
    // The projects variable decides alone: once set, nothing is searched for and neither folder is
    // tested for existence. The data variable counts only together with it.
    if (const auto projects = set_env("KAVRO_AI_PROJECTS")) {
        return Source{fs::path(*projects), data ? std::optional<fs::path>(fs::path(*data)) : std::nullopt};
    }
    const auto home = kavro_os::folders::env("HOME");
    if (!home) return std::nullopt;
    const fs::path support = fs::path(*home) / "Library" / "Application Support";
    return find_in(fs::path(*home) / "Documents",
                   {support / std::string(RELEASE_DATA), support / std::string(DEVELOPMENT_DATA)});
}

// The first candidate that is a folder wins, so the order of `candidates` is the preference. A
// projects folder named in its config goes before the two default names under `documents`.
std::optional<Source> Source::find_in(const fs::path& documents, const std::vector<fs::path>& candidates) {
    const auto data = std::find_if(candidates.begin(), candidates.end(), is_folder);
    std::optional<fs::path> projects;
    if (data != candidates.end()) projects = configured_projects(*data);
    if (!projects) {
        std::error_code ec;
        const fs::path first = documents / std::string(PROJECTS_FOLDER);
        // `symlink_status` does not follow the link, so a link whose target is absent still counts
        // as present and keeps the first name chosen.
        projects =
            fs::exists(fs::symlink_status(first, ec)) ? first : documents / std::string(ALTERNATIVE_PROJECTS_FOLDER);
    }
    if (data == candidates.end()) {
        // Without a data folder the projects folder must exist, or there is no source at all. With
        // one, the projects path is returned untested.
        if (!is_folder(*projects)) return std::nullopt;
        return Source{*projects, std::nullopt};
    }
    return Source{*projects, *data};
}

namespace {

// The chats of `folder` that `keep` takes: files named "{id}.json" after the chat they hold, newest first.
template <class Keep>
std::vector<ChatRow> rows_in(const fs::path& folder, const Keep& keep) {
    std::vector<ChatRow> out;
    std::error_code ec;
    // An error while stepping ends the loop, and the rows gathered so far are still returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // The length test comes first because `size() - 5` would wrap around for shorter names.
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        // Each file is read whole and checked: a chat that does not read is not listed.
        auto chat = kavro_core::chats::read_chat_file(path);
        // The name must match the id inside: a duplicate "a copy.json" holding chat "a" is
        // skipped, so one folder can't list the same chat twice.
        if (!chat || name != chat->record.id + ".json" || !keep(chat->record)) continue;
        out.push_back({chat->record.id, chat->record.title, chat->record.updated_at, path, chat->record.project_id,
                       false, chat->record.pinned, chat->record.archived});
    }
    // Stamps in the one UTC form order as text; equal stamps keep the folder's order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ChatRow& a, const ChatRow& b) { return a.updated_at > b.updated_at; });
    return out;
}

}  // namespace

// The optionals are compared whole, so an empty `project` takes only chats that belong to no
// project.
std::vector<ChatRow> chats_in(const fs::path& folder, const std::optional<std::string>& project) {
    return rows_in(folder, [&](const kavro_core::chats::ChatRecord& r) { return r.project_id == project; });
}

std::vector<ChatRow> any_chats_in(const fs::path& folder) {
    return rows_in(folder, [](const kavro_core::chats::ChatRecord&) { return true; });
}

Listing list(const Source& source) {
    Listing out;
    const auto store = app::open_store(source.projects);
    for (const auto& s : store->list()) {
        const fs::path dir = source.projects / s.id;
        // A project without items is listed with length 0, whatever duration the store gives.
        out.projects.push_back({s.id, s.name, s.has_items ? s.duration : 0.0, chats_in(dir / "chats", s.id), dir,
                                s.updated_at, s.thumbnail, false, false, s.clips});
    }
    if (source.data) out.chats = chats_in(*source.data / "chats", std::nullopt);
    return out;
}

std::optional<kavro_core::chats::LoadedChat> read_chat(const Source& source, const std::optional<std::string>& project,
                                                       std::string_view chat_id) {
    // The id becomes part of a file name below, so its form is checked before any path is built.
    if (!kavro_core::chats::is_chat_id(chat_id)) return std::nullopt;
    fs::path folder;
    if (project) {
        // The project id is checked first for the same reason; "project.json" must then exist for
        // the folder to count as a project.
        if (!kavro_core::chats::is_project_id(*project) || !is_file(source.projects / *project / "project.json")) {
            return std::nullopt;
        }
        folder = source.projects / *project / "chats";
    } else {
        if (!source.data) return std::nullopt;
        folder = *source.data / "chats";
    }
    auto chat = kavro_core::chats::read_chat_file(folder / (std::string(chat_id) + ".json"));
    // The record must name this chat and this project. A file moved by hand from one project's
    // folder to another's is therefore not read.
    if (!chat || chat->record.id != chat_id || chat->record.project_id != project) return std::nullopt;
    return std::move(*chat);
}

}  // namespace kavro_editor::chat::sources

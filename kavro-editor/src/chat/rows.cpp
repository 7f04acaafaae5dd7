#include "kavro_editor/chat/rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "kavro_core/chats.h"
#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/store.h"
#include "kavro_core/text.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/chat/sources.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/fs.h"

namespace kavro_editor::chat::rows {

namespace fs = std::filesystem;
namespace jv = kavro_core::json;
using agent_chat::ChatFile;

namespace {

constexpr std::size_t MAX_TITLE = 200;

tl::unexpected<std::string> no(std::string text) { return tl::make_unexpected(std::move(text)); }

// A chat Kavro AI is writing to now is left alone until it is done.
bool busy(const screens::ChatUi& s, std::string_view id) {
    return (s.agent.working && s.agent.working->chat == id) || (s.video.working && s.video.working->chat_id == id);
}

// The own chat `id` as it stands: the open chat's copy when it is the open one (so a later save of the open chat
// keeps the change), else its file.
tl::expected<ChatFile, std::string> own_chat(screens::ChatUi& s, std::string_view id) {
    if (busy(s, id)) return no("Wait until Kavro AI is done with this chat.");
    const auto where = s.live.find(id);
    if (!where) return no("That chat is not listed any more.");
    if (!where->own) return no(fmt::format("{}\u2019s chats are read only here.", sources::EARLIER_NAME));
    if (s.held && s.held->id() == id) return *s.held;
    auto read = kavro_core::chats::read_chat_file(where->path);
    if (!read) return no(read.error());
    return ChatFile{where->path, std::move(read->tree), true};
}

std::string text_of(const ChatFile& f, std::string_view key) {
    const auto* v = f.doc.get_object().if_contains(key);
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool flag_of(const ChatFile& f, std::string_view key) {
    const auto* v = f.doc.get_object().if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

// Writes the changed chat, keeps the open copy in step and has the lists read again.
Said keep(screens::ChatUi& s, const ChatFile& file, std::string said) {
    if (auto saved = file.save(); !saved) return no(saved.error());
    if (s.held && s.held->id() == file.id()) s.held = file;
    s.shown.reset();
    s.refresh = true;
    return said;
}

const sources::ProjectRow* listed_project(const screens::ChatUi& s, std::string_view id) {
    const auto& listing = s.live.listing();
    if (!listing) return nullptr;
    for (const auto& p : listing->projects) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

tl::expected<void, std::string> write_pins(const fs::path& data_dir, const std::vector<std::string>& ids) {
    jv::Array list;
    for (const auto& id : ids) list.emplace_back(id);
    if (auto made = kavro_os::make_folders(data_dir); !made) return no(made.error().text);
    if (auto written = kavro_core::fsx::atomic_write(data_dir / std::string(PINNED_PROJECTS),
                                                     jv::to_text(jv::Value(std::move(list))));
        !written) {
        return no(written.error().text);
    }
    return {};
}

}  // namespace

std::vector<std::string> pinned_projects(const fs::path& data_dir) {
    std::vector<std::string> out;
    const fs::path file = data_dir / std::string(PINNED_PROJECTS);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return out;
    // A few ids: anything larger is not this file.
    const auto text = kavro_core::fsx::read_file(file, 64 * 1024);
    if (!text) return out;
    const auto doc = jv::parse(*text);
    if (!doc || !doc->is_array()) return out;
    for (const auto& v : doc->get_array()) {
        if (v.is_string() && kavro_core::chats::is_project_id(v.get_string())) out.emplace_back(v.get_string());
    }
    return out;
}

Said rename_chat(screens::ChatUi& s, std::string_view id, std::string_view name) {
    const std::string title(kavro_core::text::trim(name));
    if (title.empty()) return no("Give the chat a name.");
    if (title.size() > MAX_TITLE) return no("That name is too long \u2014 200 characters at most.");
    auto file = own_chat(s, id);
    if (!file) return no(file.error());
    if (text_of(*file, "title") == title) return no("The chat has that name already.");
    file->doc.as_object()["title"] = title;
    return keep(s, *file, fmt::format("Renamed to \u201c{}\u201d", title));
}

Said pin_chat(screens::ChatUi& s, std::string_view id) {
    auto file = own_chat(s, id);
    if (!file) return no(file.error());
    const bool pinned = !flag_of(*file, "pinned");
    file->doc.as_object()["pinned"] = pinned;
    return keep(s, *file, fmt::format("{} \u201c{}\u201d", pinned ? "Pinned" : "Unpinned", text_of(*file, "title")));
}

Said archive_chat(screens::ChatUi& s, std::string_view id, bool archived) {
    auto file = own_chat(s, id);
    if (!file) return no(file.error());
    if (flag_of(*file, "archived") == archived) {
        return no(archived ? "That chat is archived already." : "That chat is not archived.");
    }
    file->doc.as_object()["archived"] = archived;
    const std::string title = text_of(*file, "title");
    return keep(s, *file,
                archived ? fmt::format("Archived \u201c{}\u201d \u2014 it is in Settings \u203a General", title)
                         : fmt::format("\u201c{}\u201d is back in the sidebar", title));
}

Said move_chat(screens::ChatUi& s, const fs::path& data_dir, const fs::path& projects, std::string_view id,
               const std::optional<std::string>& project) {
    auto file = own_chat(s, id);
    if (!file) return no(file.error());
    std::string into = "No project";
    if (project) {
        const auto* row = listed_project(s, *project);
        if (row == nullptr || !row->own || row->dir != projects / *project) return no("That project is not listed.");
        into = row->name;
    }
    const auto where = s.live.find(id);
    if (where && where->project == project) return no(fmt::format("The chat is in {} already.", into));
    auto& doc = file->doc.as_object();
    if (project) {
        doc["projectId"] = *project;
    } else {
        doc["projectId"] = nullptr;
    }
    // A moved chat is kept in the data folder, where a chat names its project; a copy in a project's folder goes
    // only once the new one is written.
    const fs::path old = file->path;
    file->path = data_dir / "chats" / old.filename();
    auto said = keep(s, *file, fmt::format("Moved to {}", into));
    if (!said || old == file->path) return said;
    std::error_code ec;
    fs::remove(old, ec);
    if (ec)
        return no(fmt::format("The chat is in {} now, but its old copy could not be removed: {}.", into, ec.message()));
    return said;
}

Said delete_chat(screens::ChatUi& s, std::string_view id) {
    auto file = own_chat(s, id);
    if (!file) return no(file.error());
    std::error_code ec;
    if (!fs::remove(file->path, ec) || ec) {
        return no(fmt::format("The chat could not be deleted: {}.", ec ? ec.message() : "it is gone already"));
    }
    if (s.held && s.held->id() == id) s.held.reset();
    if (s.open && *s.open == id) s.open.reset();
    s.shown.reset();
    s.refresh = true;
    return fmt::format("Deleted \u201c{}\u201d", text_of(*file, "title"));
}

Said pin_project(screens::ChatUi& s, const fs::path& data_dir, std::string_view id) {
    const auto* row = listed_project(s, id);
    if (row == nullptr) return no("That project is not listed any more.");
    if (!row->own) return no(fmt::format("{}\u2019s projects are read only here.", sources::EARLIER_NAME));
    auto pins = pinned_projects(data_dir);
    const auto at = std::find(pins.begin(), pins.end(), id);
    const bool pinned = at == pins.end();
    if (pinned) {
        pins.emplace_back(id);
    } else {
        pins.erase(at);
    }
    if (auto written = write_pins(data_dir, pins); !written) {
        return no(fmt::format("The pin could not be kept: {}.", written.error()));
    }
    s.refresh = true;
    return fmt::format("{} \u201c{}\u201d", pinned ? "Pinned" : "Unpinned", row->name);
}

namespace {

using editor::commands::Args;
using editor::commands::CommandError;
using editor::commands::Done;
using editor::commands::Result;

// "{id}:{rest}" → (id, rest).
std::pair<std::string, std::string> split(std::string_view tail) {
    const auto at = tail.find(':');
    if (at == std::string_view::npos) return {std::string(tail), {}};
    return {std::string(tail.substr(0, at)), std::string(tail.substr(at + 1))};
}

Result done_or_no(const Said& said) {
    if (!said) return tl::make_unexpected(CommandError{said.error()});
    return Done{std::nullopt, *said};
}

Said rename_project(app::KavroApp& app, screens::ChatUi& s, std::string_view id, std::string_view name) {
    const auto* row = listed_project(s, id);
    if (row == nullptr) return no("That project is not listed any more.");
    if (!row->own) return no(fmt::format("{}\u2019s projects are read only here.", sources::EARLIER_NAME));
    const auto checked = kavro_core::store::checked_name(name);
    if (!checked) return no("A project name has 1 to 100 characters.");
    if (*checked == row->name) return no("The project has that name already.");
    if (app.editor() != nullptr && app.editor()->id == id) return no("Close the project in the editor first.");
    // The new name shows at once; the file is written on the store's job (never on this thread), and the lists
    // are read again once it is in: a refusal is said, naming the name the project keeps.
    const std::string old_name = row->name;
    for (auto& p : s.data.projects) {
        if (p.id == id) p.name = *checked;
    }
    app.rename_project(id, *checked, old_name);
    return std::string();
}

}  // namespace

void add_commands(editor::commands::Table& table, app::KavroApp& app) {
    const auto row = [&](std::string_view id, std::string_view label,
                         std::function<Said(screens::ChatUi&, const std::string&, const std::string&)> run) {
        table.add({std::string(id),
                   std::string(label),
                   {},
                   editor::commands::AppRun([&app, run = std::move(run)](const Args& a) -> Result {
                       screens::ChatUi* s = app.chat_ui();
                       if (s == nullptr)
                           return tl::make_unexpected(CommandError{"There are no chats in this edition."});
                       const auto [id, rest] = split(a.tail);
                       if (id.empty()) return tl::make_unexpected(CommandError{"Say which chat or project."});
                       return done_or_no(run(*s, id, rest));
                   })});
    };
    row("chatRename", "Rename chat",
        [](screens::ChatUi& s, const std::string& id, const std::string& name) { return rename_chat(s, id, name); });
    row("chatPin", "Pin chat",
        [](screens::ChatUi& s, const std::string& id, const std::string&) { return pin_chat(s, id); });
    row("chatMove", "Move chat", [&app](screens::ChatUi& s, const std::string& id, const std::string& to) {
        return move_chat(s, app.folders().data, app.folders().projects, id,
                         to.empty() ? std::nullopt : std::optional<std::string>(to));
    });
    row("chatArchive", "Archive chat",
        [](screens::ChatUi& s, const std::string& id, const std::string&) { return archive_chat(s, id, true); });
    row("chatRestore", "Restore chat",
        [](screens::ChatUi& s, const std::string& id, const std::string&) { return archive_chat(s, id, false); });
    row("chatDelete", "Delete chat",
        [](screens::ChatUi& s, const std::string& id, const std::string&) { return delete_chat(s, id); });
    row("projectRename", "Rename project", [&app](screens::ChatUi& s, const std::string& id, const std::string& name) {
        return rename_project(app, s, id, name);
    });
    row("projectPin", "Pin project", [&app](screens::ChatUi& s, const std::string& id, const std::string&) {
        return pin_project(s, app.folders().data, id);
    });
    row("projectExport", "Export project",
        [&app](screens::ChatUi& s, const std::string& id, const std::string&) -> Said {
            const auto* p = listed_project(s, id);
            if (p == nullptr) return no("That project is not listed any more.");
            if (!p->own) return no(fmt::format("{}\u2019s projects are read only here.", sources::EARLIER_NAME));
            // The package is written on a job; its end is said by the application.
            app.export_package(id, p->name);
            return std::string();
        });
    row("projectNewChat", "New chat in project",
        [&app](screens::ChatUi& s, const std::string& id, const std::string&) -> Said {
            const auto* p = listed_project(s, id);
            if (p == nullptr) return no("That project is not listed any more.");
            if (!p->own) return no(fmt::format("{}\u2019s projects are read only here.", sources::EARLIER_NAME));
            // The welcome page's composer begins the chat; its first message files it in the project.
            screens::new_chat(s);
            s.new_in_project = id;
            s.focus_composer = true;
            app.go(app::Page{app::page::Home{}});
            return std::string();
        });
}

}  // namespace kavro_editor::chat::rows

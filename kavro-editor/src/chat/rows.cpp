#include "kavro_editor/chat/rows.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "kavro_core/chats.h"
#include "kavro_core/fsx.h"
#include "kavro_core/history.h"
#include "kavro_core/json.h"
#include "kavro_core/restore_points.h"
#include "kavro_core/restore_voice.h"
#include "kavro_core/store.h"
#include "kavro_core/text.h"
#include "kavro_core/validate.h"
#include "kavro_editor/chat/app_side.h"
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

tl::unexpected<ChatError> no(std::string text) { return tl::make_unexpected(chat_error("refused", std::move(text))); }

// A chat Kavro AI is writing to now is left alone until it is done.
bool busy(const screens::ChatUi& s, std::string_view id) {
    return (s.agent.working && s.agent.working->chat == id) || (s.video.working && s.video.working->chat_id == id);
}

const sources::ProjectRow* listed_project(const screens::ChatUi& s, std::string_view id) {
    const auto& listing = s.live.listing();
    if (!listing) return nullptr;
    for (const auto& p : listing->projects) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

// The move or delete of chat `id` asked for and not yet answered, if any: the chat's file is not where its row says
// until then.
const RowWrite* moving(const screens::ChatUi& s, std::string_view id) {
    const auto at = std::find_if(s.row_writes.begin(), s.row_writes.end(), [&](const RowWrite& w) {
        return w.chat == id && !w.written && (w.key == RowWrite::Key::Project || w.key == RowWrite::Key::Deleted);
    });
    return at != s.row_writes.end() ? &*at : nullptr;
}

// The chat `id` that a row change may write: listed, this edition's own, not being written to by Kavro AI and not
// being moved or deleted. Its row as the lists show it (with the changes asked for so far) says what it holds;
// nothing is read here.
tl::expected<sources::ChatRow, ChatError> own_row(const screens::ChatUi& s, std::string_view id) {
    if (busy(s, id)) return no("Wait until Kavro AI is done with this chat.");
    const auto where = s.live.find(id);
    if (!where) return no("That chat is not listed any more.");
    if (!where->own) return no(fmt::format("{}\u2019s chats are read only here.", sources::EARLIER_NAME));
    if (const auto* w = moving(s, id)) {
        return no(fmt::format("Wait a moment: \u201c{}\u201d is still being {}.", w->row.title,
                              w->key == RowWrite::Key::Deleted ? "deleted" : "moved"));
    }
    const auto& listing = *s.live.listing();
    std::vector<const std::vector<sources::ChatRow>*> lists{&listing.chats};
    for (const auto& p : listing.projects) lists.push_back(&p.chats);
    for (const auto* rows : lists) {
        for (const auto& c : *rows) {
            if (c.own && c.id == id) return c;
        }
    }
    return no("That chat is not listed any more.");
}

std::string_view key_name(RowWrite::Key key) {
    switch (key) {
        case RowWrite::Key::Pinned:
            return "pinned";
        case RowWrite::Key::Archived:
            return "archived";
        case RowWrite::Key::Project:
            return "projectId";
        case RowWrite::Key::Title:
        case RowWrite::Key::Deleted:
            break;
    }
    return "title";
}

bool of_row(RowWrite::Key key) {
    return key == RowWrite::Key::Title || key == RowWrite::Key::Pinned || key == RowWrite::Key::Archived;
}

jv::Value new_value(const RowWrite& w) {
    if (w.key == RowWrite::Key::Project) return w.project ? jv::Value(*w.project) : jv::Value(nullptr);
    return w.key == RowWrite::Key::Title ? jv::Value(w.title) : jv::Value(w.flag);
}

jv::Value old_value(const RowWrite& w) {
    return w.key == RowWrite::Key::Title ? jv::Value(w.old_title) : jv::Value(!w.flag);
}

// The sidebar's records made again from the listing as it stands, keeping the limits known.
void reshow(screens::ChatUi& s) {
    if (!s.live.listing()) return;
    auto chatgpt = std::move(s.data.chatgpt_limits);
    auto claude = std::move(s.data.claude_limits);
    s.data = live::data_of(*s.live.listing());
    s.data.chatgpt_limits = std::move(chatgpt);
    s.data.claude_limits = std::move(claude);
}

// Shows `w` (or, once it failed, the old state) on the listing.
void show_listed(live::Live& live, const RowWrite& w) {
    const bool undone = w.written == false;
    switch (w.key) {
        case RowWrite::Key::Project:
            live.move_own(w.chat, undone ? w.old_project : w.project, w.written == true ? w.moved_to : w.row.path);
            break;
        case RowWrite::Key::Deleted:
            // Listed where it is until its file is gone.
            if (w.written == true) live.drop_own(w.chat);
            break;
        case RowWrite::Key::Title:
        case RowWrite::Key::Pinned:
        case RowWrite::Key::Archived:
            live.change_own(w.chat, [&](sources::ChatRow& row) { w.show_on(row); });
            break;
    }
}

// Shows `w` (or, once it failed, the old state) on the lists and on the open chat's copy, whose next save then
// keeps it.
void show(screens::ChatUi& s, const RowWrite& w) {
    show_listed(s.live, w);
    reshow(s);
    if (!of_row(w.key) || !s.held || s.held->id() != w.chat) return;
    auto& doc = s.held->doc.as_object();
    const std::string_view key = key_name(w.key);
    if (w.written == false) {
        // Put back only what this change made: a later change of the same key stays.
        if (const auto* now = doc.if_contains(key); now != nullptr && *now == new_value(w)) doc[key] = old_value(w);
    } else {
        doc[key] = new_value(w);
    }
    s.shown.reset();
}

// A move's answer: once written, the open chat's copy names the new file and project (saves made before this
// were sent there by the move itself); a failed move changed nothing of it.
void take_move(screens::ChatUi& s, const RowWrite& w) {
    agent_chat::move_taken(w.row.path);
    if (!*w.written || !s.held || s.held->id() != w.chat) return;
    s.held->path = w.moved_to;
    s.held->doc.as_object()["projectId"] = new_value(w);
    s.shown.reset();
}

// A delete's answer: a deleted chat asked to open meanwhile stays closed; one that stays opens again when it was
// the open one and no other chat is open now.
void take_delete(screens::ChatUi& s, const RowWrite& w) {
    if (*w.written) {
        if (s.open && *s.open == w.chat) s.open.reset();
        return;
    }
    if (w.was_open && !s.open) s.open = w.chat;
}

using Write = std::function<tl::expected<void, ChatError>()>;

// Shows the change at once and makes `write` on the store's job, where it waits behind every change asked before;
// the answer comes back through `w.done`, and a refusal is said there as `refused` and the reason.
Said write_row(AppSide& app, screens::ChatUi& s, RowWrite w, std::string refused, Write write) {
    app.change_store(
        [write = std::move(write), done = w.done, refused = std::move(refused)]() -> app::StoreResult<void> {
            auto changed = write();
            (void)done->send(changed.has_value());
            if (!changed) {
                return tl::make_unexpected(
                    app::StoreError{"chat-not-written", fmt::format("{} \u2014 {}", refused, changed.error())});
            }
            return {};
        });
    s.row_writes.push_back(std::move(w));
    show(s, s.row_writes.back());
    return std::string();
}

// `write_row` for a title, pin or archiving: the one key set in the chat's file.
Said write_key(AppSide& app, screens::ChatUi& s, const fs::path& path, RowWrite w, std::string refused) {
    Write write = [path, key = std::string(key_name(w.key)), value = new_value(w)] {
        return agent_chat::change_saved(path, key, value);
    };
    return write_row(app, s, std::move(w), std::move(refused), std::move(write));
}

tl::expected<void, ChatError> write_pins(const fs::path& data_dir, const std::vector<std::string>& ids) {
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

void RowWrite::show_on(sources::ChatRow& row) const {
    const bool undone = written == false;
    switch (key) {
        case Key::Title:
            row.title = undone ? old_title : title;
            break;
        case Key::Pinned:
            row.pinned = undone != flag;
            break;
        case Key::Archived:
            row.archived = undone != flag;
            break;
        case Key::Project:
        case Key::Deleted:
            break;  // the chat changes lists: `show_listed`
    }
}

void take_row_writes(AppSide& app, screens::ChatUi& s) {
    for (auto& w : s.row_writes) {
        if (w.written) continue;
        auto got = w.done->try_receive();
        if (!got) continue;
        w.written = *got;
        // The lists are read again from the files, which now have the change or still have the old state.
        s.refresh = true;
        if (w.key == RowWrite::Key::Project) take_move(s, w);
        if (w.key == RowWrite::Key::Deleted) take_delete(s, w);
        if (*got) {
            // A moved chat's row names its new file; a deleted one leaves the lists.
            if (!of_row(w.key)) show(s, w);
            if (!w.said.empty()) app.toast(w.said, false);
        } else {
            // The store's job says why (with the listing it sends); here the old state comes back at once.
            show(s, w);
        }
    }
}

void lists_asked(screens::ChatUi& s) {
    for (auto& w : s.row_writes) {
        if (w.written) w.listed_after = true;
    }
}

void show_row_writes(screens::ChatUi& s) {
    std::erase_if(s.row_writes, [](const RowWrite& w) { return w.listed_after; });
    for (const auto& w : s.row_writes) show_listed(s.live, w);
}

std::string pending(const screens::ChatUi& s, std::string_view id) {
    const auto* w = moving(s, id);
    if (w == nullptr) return {};
    return w->key == RowWrite::Key::Deleted ? "Deleting\u2026" : "Moving\u2026";
}

Said rename_chat(AppSide& app, screens::ChatUi& s, std::string_view id, std::string_view name) {
    const std::string title(kavro_core::text::trim(name));
    if (title.empty()) return no("Give the chat a name.");
    if (title.size() > MAX_TITLE) return no("That name is too long \u2014 200 characters at most.");
    auto row = own_row(s, id);
    if (!row) return tl::make_unexpected(row.error());
    if (row->title == title) return no("The chat has that name already.");
    RowWrite w;
    w.chat = row->id;
    w.title = title;
    w.old_title = row->title;
    w.said = fmt::format("Renamed to \u201c{}\u201d", title);
    return write_key(app, s, row->path, std::move(w), fmt::format("\u201c{}\u201d keeps its name", row->title));
}

Said pin_chat(AppSide& app, screens::ChatUi& s, std::string_view id) {
    auto row = own_row(s, id);
    if (!row) return tl::make_unexpected(row.error());
    const bool pinned = !row->pinned;
    RowWrite w;
    w.chat = row->id;
    w.key = RowWrite::Key::Pinned;
    w.flag = pinned;
    w.said = fmt::format("{} \u201c{}\u201d", pinned ? "Pinned" : "Unpinned", row->title);
    return write_key(app, s, row->path, std::move(w),
                     fmt::format("\u201c{}\u201d stays {}", row->title, pinned ? "unpinned" : "pinned"));
}

Said archive_chat(AppSide& app, screens::ChatUi& s, std::string_view id, bool archived) {
    auto row = own_row(s, id);
    if (!row) return tl::make_unexpected(row.error());
    if (row->archived == archived)
        return no(archived ? "That chat is archived already." : "That chat is not archived.");
    RowWrite w;
    w.chat = row->id;
    w.key = RowWrite::Key::Archived;
    w.flag = archived;
    const std::string& title = row->title;
    w.said = archived ? fmt::format("Archived \u201c{}\u201d \u2014 it is in Settings \u203a General", title)
                      : fmt::format("\u201c{}\u201d is back in the sidebar", title);
    return write_key(app, s, row->path, std::move(w),
                     fmt::format("\u201c{}\u201d stays {}", title, archived ? "in the sidebar" : "archived"));
}

Said move_chat(AppSide& app, screens::ChatUi& s, std::string_view id, const std::optional<std::string>& project) {
    auto row = own_row(s, id);
    if (!row) return tl::make_unexpected(row.error());
    std::string into = "No project";
    if (project) {
        const auto* p = listed_project(s, *project);
        if (p == nullptr || !p->own || p->dir != app.folders().projects / *project) {
            return no("That project is not listed.");
        }
        into = p->name;
    }
    if (row->project == project) return no(fmt::format("The chat is in {} already.", into));
    std::string from = "No project";
    if (row->project) {
        if (const auto* p = listed_project(s, *row->project)) from = p->name;
    }
    RowWrite w;
    w.chat = row->id;
    w.key = RowWrite::Key::Project;
    w.project = project;
    w.old_project = row->project;
    // A moved chat is kept in the data folder, where a chat names its project; a copy in a project's folder goes
    // only once the new one is written.
    w.moved_to = app.folders().data / "chats" / row->path.filename();
    w.row = *row;
    w.said = fmt::format("Moved to {}", into);
    Write write = [from = row->path, to = w.moved_to, value = new_value(w)] {
        return agent_chat::move_saved(from, to, value);
    };
    return write_row(app, s, std::move(w), fmt::format("\u201c{}\u201d stays in {}", row->title, from),
                     std::move(write));
}

Said delete_chat(AppSide& app, screens::ChatUi& s, std::string_view id) {
    auto row = own_row(s, id);
    if (!row) return tl::make_unexpected(row.error());
    RowWrite w;
    w.chat = row->id;
    w.key = RowWrite::Key::Deleted;
    w.row = *row;
    w.said = fmt::format("Deleted \u201c{}\u201d", row->title);
    // The open chat closes at once (nothing saves it again now) and opens again if the file stays.
    w.was_open = s.open && *s.open == id;
    if (s.held && s.held->id() == id) s.held.reset();
    if (w.was_open) s.open.reset();
    s.shown.reset();
    Write write = [path = row->path] { return agent_chat::remove_saved(path); };
    return write_row(app, s, std::move(w), fmt::format("\u201c{}\u201d stays on this computer", row->title),
                     std::move(write));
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
    if (!said) return tl::make_unexpected(CommandError{said.error().message});
    return Done{std::nullopt, *said};
}

Said rename_project(AppSide& app, screens::ChatUi& s, std::string_view id, std::string_view name) {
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

Said new_project(AppSide& app, screens::ChatUi& s, std::string_view name) {
    const auto checked = kavro_core::store::checked_name(name);
    if (!checked) return no("A project name has 1 to 100 characters.");
    if (s.made_project) return no("A project is being made \u2014 wait for it.");
    // Made on the store's job (its folder and file are written with fsync), then listed; the lists read again end
    // the samples, if they showed.
    auto made = std::make_shared<kavro_core::work::Channel<std::string>>();
    s.made_project = made;
    app.change_store([store = app.shared_store(), name = *checked, made]() -> app::StoreResult<void> {
        auto project = store->create_own_at(name, std::nullopt, 30.0);
        if (!project) {
            (void)made->send(std::string());
            return tl::make_unexpected(project.error());
        }
        (void)made->send(project->id);
        return {};
    });
    return std::string();
}

std::string restored_without_voice(std::string_view name) {
    return fmt::format(
        "\u201c{}\u201d is back as the version you chose. Its voiceover isn\u2019t kept on this computer any more, so "
        "the video plays without it.",
        name);
}

app::StoreResult<kavro_core::restore_points::VoiceBack> restore_point_in(app::ProjectStore& store,
                                                                         const std::string& id,
                                                                         const std::string& step) {
    if (!kavro_core::validate::is_project_id(id))
        return tl::make_unexpected(kavro_core::store::errors::invalid_project());
    const fs::path folder = store.root() / id;
    auto data = store.read_restore_point(folder, step);
    std::optional<kavro_core::validate::Validated> version;
    if (data) {
        if (auto valid = kavro_core::validate::validate(std::move(*data))) version = std::move(*valid);
    }
    if (!version) {
        return tl::make_unexpected(
            app::StoreError{"restore-point-unreadable", "That restore point can\u2019t be read, so nothing changed."});
    }
    // The version open now is kept first, with the voiceover it plays: restoring can be taken back through the
    // same list.
    auto now = store.open(id);
    if (!now) return tl::make_unexpected(now.error());
    const auto before = store.record(folder, {"Before a restore"}, kavro_core::json::Value(now->data()),
                                     std::chrono::system_clock::now());
    if (!before || !kavro_core::restore_points::keep_voice(folder, before->id)) {
        return tl::make_unexpected(
            app::StoreError{"restore-point-unkept",
                            "The version open now couldn\u2019t be kept as a restore point, so nothing changed."});
    }
    // The document first, the point whole in the place of the one open now: a copy its save keeps holds the
    // voiceover that played with it. When the point's voiceover can't be put back, the version open before is
    // written back too, so the project plays as it did.
    kavro_core::model::Project restored = now->project();
    kavro_core::restore_points::put_version(restored, version->take_project());
    if (auto saved = store.save(id, kavro_core::json::Value(kavro_core::model::write_project(restored))); !saved) {
        return tl::make_unexpected(saved.error());
    }
    const auto voice = kavro_core::restore_points::put_back_voice(folder, step);
    if (!voice) {
        (void)store.save(id, kavro_core::json::Value(std::move(now->data())));
        return tl::make_unexpected(app::StoreError{
            "restore-voice-unwritten",
            fmt::format("The restore point\u2019s voiceover couldn\u2019t be put back, so nothing changed: {}",
                        voice.error().text)});
    }
    // The marker only guides the editor's list of versions, which holds the history's steps alone.
    if (kavro_core::restore_points::is_history_step(step)) (void)store.set_current(folder, step);
    return *voice;
}

Said restore_point(AppSide& app, screens::ChatUi& s, std::string_view id, std::string_view step) {
    const auto* row = listed_project(s, id);
    if (row == nullptr) return no("That project is not listed any more.");
    if (!row->own) return no(fmt::format("{}\u2019s projects are read only here.", sources::EARLIER_NAME));
    if (!kavro_core::history::is_step_id(step)) return no("That restore point is not the project\u2019s.");
    if (app.editor() != nullptr && app.editor()->id == id) {
        return no("The project is open in the editor \u2014 restore it from the editor\u2019s versions there.");
    }
    app.change_store([store = app.shared_store(), id = std::string(id), step = std::string(step), name = row->name,
                      said = s.restore_said]() -> app::StoreResult<void> {
        const auto voice = restore_point_in(*store, id, step);
        if (!voice) return tl::make_unexpected(voice.error());
        if (*voice == kavro_core::restore_points::VoiceBack::Without) (void)said->send(restored_without_voice(name));
        return {};
    });
    return fmt::format("Restoring \u201c{}\u201d to the version you chose\u2026", row->name);
}

void add_commands(editor::commands::Table& table, AppSide& app) {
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
    row("chatRename", "Rename chat", [&app](screens::ChatUi& s, const std::string& id, const std::string& name) {
        return rename_chat(app, s, id, name);
    });
    row("chatPin", "Pin chat",
        [&app](screens::ChatUi& s, const std::string& id, const std::string&) { return pin_chat(app, s, id); });
    row("chatMove", "Move chat", [&app](screens::ChatUi& s, const std::string& id, const std::string& to) {
        return move_chat(app, s, id, to.empty() ? std::nullopt : std::optional<std::string>(to));
    });
    row("chatArchive", "Archive chat", [&app](screens::ChatUi& s, const std::string& id, const std::string&) {
        return archive_chat(app, s, id, true);
    });
    row("chatRestore", "Restore chat", [&app](screens::ChatUi& s, const std::string& id, const std::string&) {
        return archive_chat(app, s, id, false);
    });
    row("chatDelete", "Delete chat",
        [&app](screens::ChatUi& s, const std::string& id, const std::string&) { return delete_chat(app, s, id); });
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
    row("projectRestore", "Restore a restore point",
        [&app](screens::ChatUi& s, const std::string& id, const std::string& step) {
            return restore_point(app, s, id, step);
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

// The home's actions on whole projects: opening a project file, exporting one, renaming, duplicating, the trash,
// the list view and the projects folder.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/names.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app {

void KavroApp::open_kavro_file() {
    const auto package = dialogs_.pick_package();
    if (!package) {
        return;
    }
    busy_ = "Opening the project file\u2026";
    // The assistant edition keeps every project it is given; the editor edition only its own-footage ones.
    const bool keeps_all = flavor::FLAVOR.load() == 1;
    jobs_.run(waker(), [store = store_, package = *package, keeps_all] {
        auto imported = store->import_package(package);
        if (!imported) {
            return Done{done::Unpacked{
                std::variant<std::string, std::string>(std::in_place_index<1>, imported.error().message)}};
        }
        // A project of the assistant edition is not kept here: it goes again at once. Telling it apart lists the
        // store, as taking it out writes the trash: both here, off the UI thread.
        const std::string id = *imported;
        if (keeps_all) return Done{done::Unpacked{std::variant<std::string, std::string>(std::in_place_index<0>, id)}};
        const auto listed = store->list();
        const bool own =
            std::any_of(listed.begin(), listed.end(), [&](const Summary& s) { return s.id == id && s.own; });
        if (!own) {
            const std::vector<std::string> ids{id};
            if (store->trash(ids) && store->check_ids(ids)) {
                store->gone(id);
            }
        }
        return Done{done::Unpacked{std::variant<std::string, std::string>(std::in_place_index<0>, id), !own}};
    });
}

void KavroApp::export_project(std::string_view id) {
    const auto it = std::find_if(lists_.projects.begin(), lists_.projects.end(),
                                 [&](const home::view::HomeProject& p) { return p.id == id; });
    if (it == lists_.projects.end()) {
        return;  // lyric videos and script projects are not listed, so they are not exported from here
    }
    export_package(id, it->name);
}

void KavroApp::export_package(std::string_view id, const std::string& name) {
    const auto path = dialogs_.save_package(kavro_core::names::export_file_name(name));
    if (!path) {
        return;
    }
    busy_ = fmt::format("Exporting {}\u2026", name);
    jobs_.run(waker(), [store = store_, id = std::string(id), name, path = *path] {
        auto written = store->export_package(id, path);
        return Done{done::Exported{name, path.string(),
                                   written ? std::nullopt : std::optional<std::string>(written.error().message)}};
    });
}

void KavroApp::rename(std::string_view id, std::string_view name) {
    const auto it = std::find_if(lists_.projects.begin(), lists_.projects.end(),
                                 [&](const home::view::HomeProject& p) { return p.id == id; });
    const auto checked = checked_name(name);
    if (!checked || (it != lists_.projects.end() && it->name == *checked)) {
        return;
    }
    rename_project(id, *checked, it != lists_.projects.end() ? it->name : std::string());
}

void KavroApp::rename_project(std::string_view id, std::string name, std::string old_name) {
    change_store([store = store_, id = std::string(id), name = std::move(name),
                  old_name = std::move(old_name)]() -> StoreResult<void> {
        auto renamed = store->rename(id, name);
        if (!renamed && !old_name.empty()) {
            renamed.error().message =
                fmt::format("\u201c{}\u201d keeps its name \u2014 {}", old_name, renamed.error().message);
        }
        return renamed;
    });
}

void KavroApp::duplicate(std::string_view id) {
    jobs_.run(waker(), [store = store_, id = std::string(id)] {
        auto copy = store->duplicate(id);
        return Done{done::Duplicated{
            copy ? std::variant<std::string, std::string>(std::in_place_index<0>, copy->id)
                 : std::variant<std::string, std::string>(std::in_place_index<1>, copy.error().message)}};
    });
}

void KavroApp::trash_projects(const std::vector<std::string>& ids) {
    change_store([store = store_, ids] { return store->trash(ids); });
    home.picked.clear();
}

void KavroApp::reveal(std::string_view id) { dialogs_.reveal(folders_.projects / std::string(id)); }

void KavroApp::set_list_view(bool list) {
    prefs_.list_view = list;
    home.picked.clear();
    save_prefs();
}

void KavroApp::set_projects_root(const std::filesystem::path& folder) {
    if (std::holds_alternative<page::Project>(page_)) {
        close_editor();
    }
    kavro_os::folders::create_all(folder);
    folders_.projects = folder;
    store_ = open_store(folder);
    // A listing of the old root still under way is not shown; the new root is listed on a job.
    ++lists_.generation;
    refresh_later();
}

std::vector<std::string> KavroApp::glance_of(std::string_view id) {
    const std::string key(id);
    if (const auto it = lists_.glances.find(key); it != lists_.glances.end()) {
        return it->second;
    }
    glance_later(key);
    return {};
}

void KavroApp::glance_later(const std::string& id) {
    // Reading the pictures means reading the project's file, which takes seconds for a large project.
    if (!lists_.glancing.insert(id).second) {
        return;
    }
    jobs_.run(waker(), [store = store_, id] { return Done{done::Glanced{id, store->glance(id)}}; });
}

void KavroApp::open_trash(bool open) {
    if (open && !trash_open_) {
        refresh_later();  // every listing reads the trash too
    }
    trash_open_ = open;
}

void KavroApp::restore(std::string_view id) {
    change_store([store = store_, ids = std::vector<std::string>{std::string(id)}] { return store->restore(ids); });
}

void KavroApp::delete_forever(std::string_view id) {
    change_store([store = store_, ids = std::vector<std::string>{std::string(id)}]() -> StoreResult<void> {
        if (auto ok = store->check_ids(ids); !ok) {
            return ok;
        }
        store->gone(ids.front());
        return {};
    });
}

void KavroApp::empty_trash() {
    change_store([store = store_] { return store->empty_trash(); });
}

}  // namespace kavro_editor::app

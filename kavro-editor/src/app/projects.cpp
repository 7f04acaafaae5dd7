// Operations of the application on whole projects and the home lists.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "kavro_core/bin_folders.h"
#include "kavro_core/names.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/editor/folder_groups.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app {
namespace {

home::view::HomeProject home_project(const Summary& s, std::uint64_t bytes) { return {s, bytes}; }

std::chrono::year_month_day local_today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
            std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

}  // namespace

std::string next_project_name(ProjectStore& store) {
    std::vector<std::string> names;
    for (const Summary& s : store.list()) {
        names.push_back(s.name);
    }
    return store.day_name(local_today(), names);
}

void KavroApp::failed(const StoreError& error) { toast(fmt::format("That didn\u2019t work: {}", error.message), true); }

std::function<void()> KavroApp::waker() { return gui_.window().waker(); }

done::Listed list_projects(ProjectStore& store, std::map<std::string, std::pair<std::string, std::uint64_t>> sizes) {
    done::Listed out;
    for (Summary& s : store.list_naming_unlisted(out.unlisted)) {
        if (!s.own) {
            continue;  // script projects and lyric videos belong to the assistant edition
        }
        auto known = sizes.find(s.id);
        if (known == sizes.end() || known->second.first != s.updated_at || known->second.first.empty()) {
            out.sizes[s.id] = {s.updated_at, store.folder_bytes(s.id)};
        } else {
            out.sizes[s.id] = std::move(known->second);
        }
        out.own.push_back(std::move(s));
    }
    out.free_disk = store.disk_space();
    out.trashed = store.trash_list();
    return out;
}

Clock::time_point KavroApp::refresh() {
    done::Listed listed = list_projects(*store_, lists_.sizes);
    listed.generation = ++lists_.generation;
    take_listing(std::move(listed));
    return refreshed_at_;
}

void KavroApp::refresh_later() {
    if (lists_.listing) {
        // What the listing under way read may predate the change that asks again; changes waiting are made by the
        // next listing's job, so that two changes never run at once nor out of order.
        lists_.list_again = true;
        return;
    }
    lists_.listing = true;
    jobs_.run(waker(), [store = store_, sizes = lists_.sizes, generation = ++lists_.generation,
                        changes = std::exchange(lists_.changes, {})] {
        std::vector<StoreError> refused;
        for (const StoreChange& change : changes) {
            if (auto done = change(); !done) {
                refused.push_back(std::move(done.error()));
            }
        }
        done::Listed listed = list_projects(*store, sizes);
        listed.generation = generation;
        listed.refused = std::move(refused);
        listed.changed = !changes.empty();
        return Done{std::move(listed)};
    });
}

void KavroApp::change_store(StoreChange change) {
    lists_.changes.push_back(std::move(change));
    refresh_later();
}

void KavroApp::take_listing(done::Listed listed) {
    if (listed.generation < lists_.generation) {
        return;  // a listing started later (after a change of the user's) has been or will be shown
    }
    std::vector<home::view::HomeProject> list;
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Summary& s : listed.own) {
        list.push_back(home_project(s, listed.sizes[s.id].second));
        seen.emplace_back(s.id, s.updated_at);
    }
    cloud_->saw(seen);
    lists_.seen = std::move(seen);
    lists_.projects = std::move(list);
    lists_.unlisted = std::move(listed.unlisted);
    lists_.sizes = std::move(listed.sizes);
    lists_.free_disk = std::move(listed.free_disk);
    lists_.trashed = std::move(listed.trashed);
    const auto shown = [&](const std::string& id) {
        return std::any_of(lists_.projects.begin(), lists_.projects.end(),
                           [&](const home::view::HomeProject& p) { return p.id == id; });
    };
    std::erase_if(home.picked, [&](const std::string& id) { return !shown(id); });
    std::erase_if(lists_.glances, [&](const auto& entry) { return !shown(entry.first); });
    refreshed_at_ = Clock::now();
    lists_.listed = true;
}

std::vector<home::view::HomeProject> KavroApp::shown() const {
    auto list = home::view::by_shape(lists_.projects, home.shape_filter);
    home::view::sort_projects(list, prefs_.sort, prefs_.sort_asc);
    return list;
}

void KavroApp::create_empty() {
    const std::optional<std::string> shape =
        prefs_.next_shape == "original" ? std::nullopt : std::optional<std::string>(prefs_.next_shape);
    // Naming the project lists the store, and its folder and file are written with fsync: a job's work. Its
    // result opens the project and lists the home page again.
    jobs_.run(waker(), [store = store_, shape] {
        // The edit settings' frame rate comes with the settings sheet; until then new projects use 30.
        auto made = store->create_own_at(next_project_name(*store),
                                         shape ? std::optional<std::string_view>(*shape) : std::nullopt, 30.0);
        if (!made) {
            return Done{done::Made{"", false, made.error().message}};
        }
        return Done{done::Made{made->id, true, std::vector<LeftOut>{}}};
    });
}

std::string adding(std::size_t files) {
    return files == 1 ? std::string("Adding 1 file\u2026") : fmt::format("Adding {} files\u2026", files);
}

namespace {

// Room left in the open project's media bin.
std::size_t bin_room(const editor::Session& state) {
    std::size_t room = kavro_media::import::BIN_LIMIT;
    const std::size_t held = kavro_core::bin_folders::bin_lists(state.doc.project.extra).media.size();
    room = held >= room ? 0 : room - held;
    return room;
}

}  // namespace

void KavroApp::choose_files() {
    auto files = dialogs_.pick_media();
    if (!files.empty()) {
        create_with_files(std::move(files));
    }
}

void KavroApp::create_with_files(std::vector<std::filesystem::path> files) {
    std::erase_if(files, [](const std::filesystem::path& p) { return !is_media(p); });
    if (files.empty()) {
        toast("Only pictures and videos start a project.", false);
        return;
    }
    const std::optional<std::string> shape =
        prefs_.next_shape == "original" ? std::nullopt : std::optional<std::string>(prefs_.next_shape);
    const auto settings = prefs::edit_settings(prefs_);
    busy_ = adding(files.size());
    // The project is made on the job too: its folder and file are written with fsync, which can hold a frame.
    jobs_.run(waker(), [store = store_, shape, fps = settings.default_fps, files = std::move(files),
                        seconds = settings.photo_seconds] {
        auto made = store->create_own_at(next_project_name(*store),
                                         shape ? std::optional<std::string_view>(*shape) : std::nullopt, fps);
        if (!made) {
            return Done{done::Made{"", false, made.error().message}};
        }
        const std::string id = made->id;
        auto imported = store->import_files(id, files, seconds);
        done::Made out{id, true, std::vector<LeftOut>{}};
        if (imported) {
            out.outcome = std::move(imported->failed);
        } else {
            out.outcome = imported.error().message;
        }
        return Done{std::move(out)};
    });
}

void KavroApp::editor_import_dialog() {
    auto files = dialogs_.pick_media();
    if (!files.empty()) {
        editor_import(std::move(files), false);
    }
}

void KavroApp::editor_import(std::vector<std::filesystem::path> files, bool place) {
    if (!editor_ || files.empty()) {
        return;
    }
    const std::size_t room = bin_room(*session());
    const auto settings = prefs::edit_settings(prefs_);
    const auto placement =
        settings.link_media ? kavro_media::import::Placement::Link : kavro_media::import::Placement::Copy;
    busy_ = adding(files.size());
    jobs_.run(waker(), [store = store_, id = session()->id, files = std::move(files), room, placement, place] {
        return Done{done::Read{id, store->read_files(id, files, room, placement), place}};
    });
}

void KavroApp::editor_import_folder() {
    const auto folder = dialogs_.pick_import_folder();
    if (!folder || !editor_) {
        return;
    }
    editor_import_tree(*folder);
}

void KavroApp::editor_import_tree(const std::filesystem::path& folder) {
    if (!editor_) {
        return;
    }
    const auto placement = prefs::edit_settings(prefs_).link_media ? kavro_media::import::Placement::Link
                                                                   : kavro_media::import::Placement::Copy;
    busy_ = fmt::format("Adding {}\u2026", folder.filename().empty() ? folder.parent_path().filename().string()
                                                                     : folder.filename().string());
    // The tree is walked on the job too: a folder of thousands of files never holds a frame.
    jobs_.run(waker(), [store = store_, id = session()->id, folder, room = bin_room(*session()), placement] {
        const auto groups = editor::bin_view::folder_groups(folder);
        ReadFiles all;
        bool any = false;
        for (const auto& group : groups) {
            any = any || !group.files.empty();
            const std::size_t left = room > all.visuals.size() ? room - all.visuals.size() : 0;
            ReadFiles part = store->read_files(id, group.files, left, placement);
            for (auto& entry : part.bin_entries) {
                if (group.folder) kavro_core::bin_folders::file_read_entry(entry, *group.folder);
            }
            append(all, std::move(part));
        }
        if (!any) {
            return Done{done::Said{"That folder holds no files to add."}};
        }
        return Done{done::Read{id, std::move(all), false}};
    });
}

ReadFiles KavroApp::read_one(const std::filesystem::path& file) {
    if (!editor_) {
        return {};
    }
    const auto placement = prefs::edit_settings(prefs_).link_media ? kavro_media::import::Placement::Link
                                                                   : kavro_media::import::Placement::Copy;
    return store_->read_files(session()->id, {file}, std::max<std::size_t>(bin_room(*session()), 1), placement);
}

void KavroApp::replace_clip(const editor::details::Target& target) {
    auto files = dialogs_.pick_media();
    if (files.empty() || !editor_) {
        return;
    }
    // One file, read here: the replacement shows at once, as the user expects of a swap.
    ReadFiles read = read_one(files.front());
    read.sounds.clear();
    std::optional<kavro_core::model::Visual> first;
    if (!read.visuals.empty()) {
        first = read.visuals.front();
    }
    session()->add_read(std::move(read), false, prefs::edit_settings(prefs_).photo_seconds);
    if (!first) {
        session()->say("That file couldn't be used");
        return;
    }
    session()->replace_with(target, std::move(*first));
}

void KavroApp::take_read(done::Read r) {
    if (!editor_ || session()->id != r.project) {
        return;  // the project was closed meanwhile
    }
    const std::size_t added = r.read.visuals.size() + r.read.sounds.size();
    const bool all_read = r.read.failed.empty();
    session()->add_read(std::move(r.read), r.place, prefs::edit_settings(prefs_).photo_seconds);
    if (all_read && added == 1) {
        session()->say("Imported 1 file");
    } else if (all_read && added > 1) {
        session()->say(fmt::format("Imported {} files", added));
    }
}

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

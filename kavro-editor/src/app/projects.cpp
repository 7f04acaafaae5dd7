// Operations of the application on the home lists: listing the projects and making new ones (bringing files into
// projects is in project_imports.cpp, the home's actions on projects in project_actions.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "kavro_editor/app/app.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/flavor.h"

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

bool on_home(const Summary& s, std::uint8_t edition) {
    // The editor's home shows the projects of the owner's own footage and every project that holds a video (one
    // brought here from the account or a package is the owner's to edit); a script project with no video yet is the
    // assistant edition's, whose lists show every project.
    return s.own || s.has_items || edition == 1;
}

std::string next_project_name(ProjectStore& store) {
    std::vector<std::string> names;
    for (const Summary& s : store.list()) {
        names.push_back(s.name);
    }
    return store.day_name(local_today(), names);
}

void KavroApp::failed(const StoreError& error) { toast(fmt::format("That didn\u2019t work: {}", error.message), true); }

std::function<void()> KavroApp::waker() { return gui_.window().waker(); }

done::Listed list_projects(ProjectStore& store,
                           std::map<std::string, std::pair<std::string, kavro_os::FolderSize>> sizes) {
    done::Listed out;
    // Every project of the folder is measured and backed up, however it was made; which of them the home page
    // shows is the page's choice (`on_home`).
    for (Summary& s : store.list_naming_unlisted(out.unlisted)) {
        auto known = sizes.find(s.id);
        if (known == sizes.end() || known->second.first != s.updated_at || known->second.first.empty()) {
            out.sizes[s.id] = {s.updated_at, store.folder_size(s.id)};
        } else {
            out.sizes[s.id] = std::move(known->second);
        }
        out.projects.push_back(std::move(s));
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
    for (const Summary& s : listed.projects) {
        if (on_home(s, flavor::FLAVOR.load())) list.push_back(home_project(s, listed.sizes[s.id].second.bytes));
        seen.emplace_back(s.id, s.updated_at);
    }
    cloud_->saw(seen);
    // What the chat's lists show of the projects (a project made from a template, imported, restored or made by a
    // video run) follows the folder as this listing found it.
    if (chat && lists_.listed && seen != lists_.seen) chat->refresh = true;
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

std::uint64_t AppParts::projects_bytes() const {
    // A file several projects name (a video linked into each) takes its room once.
    std::vector<const kavro_os::FolderSize*> sizes;
    for (const auto& project : lists_.projects) {
        if (const auto size = lists_.sizes.find(project.id); size != lists_.sizes.end()) {
            sizes.push_back(&size->second.second);
        }
    }
    return kavro_os::bytes_together(sizes);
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

}  // namespace kavro_editor::app

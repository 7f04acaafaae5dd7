// Bringing files into projects: a new project made of files, and pictures, videos, folders and replacement clips
// read into the open project's bin, off the UI thread.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/bin_folders.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/folder_groups.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::app {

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
        // Nothing taken: the project made for the files is taken away again, not left on Home empty, and what was
        // wrong with them is said.
        if (!imported || imported->added == 0) {
            const std::string ids[] = {id};
            if (store->trash(ids)) {
                store->gone(id);
            }
            out.id.clear();
            out.open_after = false;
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

std::uint64_t KavroApp::editor_import(std::vector<std::filesystem::path> files, bool place) {
    if (!editor_ || files.empty()) {
        return 0;
    }
    const std::size_t room = bin_room(*session());
    const auto settings = prefs::edit_settings(prefs_);
    const auto placement =
        settings.link_media ? kavro_media::import::Placement::Link : kavro_media::import::Placement::Copy;
    busy_ = adding(files.size());
    const std::uint64_t number = imports_.start();
    jobs_.run(waker(), [store = store_, id = session()->id, files = std::move(files), room, placement, place, number] {
        return Done{done::Read{id, store->read_files(id, files, room, placement), place, number}};
    });
    return number;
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
    auto outcome = session()->add_read(std::move(r.read), r.place, prefs::edit_settings(prefs_).photo_seconds);
    if (r.number != 0) {
        // Kept for whoever started the import to read (an outside tool's answer).
        imports_.done(r.number, std::move(outcome));
    }
    if (all_read && added == 1) {
        session()->say("Imported 1 file");
    } else if (all_read && added > 1) {
        session()->say(fmt::format("Imported {} files", added));
    }
}

}  // namespace kavro_editor::app

// The media bin's folders and moving items between them, and files read from the disk landing in the bin's
// folders. Written straight into the document: no undo step, autosave a second later.
#include <map>

#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

namespace bf = kavro_core::bin_folders;
namespace json = kavro_core::json;

}  // namespace

// Returns the new folder's id, or nullopt with nothing written when new_folder refuses the name or
// the parent.
std::optional<std::string> SessionBin::bin_new_folder(const std::optional<std::string>& parent, std::string_view name) {
    auto made = bf::new_folder(bf::folder_list(doc.project.extra), name, parent, bf::random_folder_id());
    if (!made) {
        return std::nullopt;
    }
    // The new folder is read as the last of the returned list.
    std::string id = made->back().id;
    bf::set_folder_list(doc.project.extra, *made);
    touch("New folder in the media bin");
    return id;
}

void SessionBin::bin_rename_folder(std::string_view id, std::string_view name) {
    const auto folders = bf::folder_list(doc.project.extra);
    const auto renamed = bf::rename_folder(folders, id, name);
    // An equal list means that nothing was renamed, so neither the document nor its saved state is
    // touched.
    if (renamed != folders) {
        bf::set_folder_list(doc.project.extra, renamed);
        touch("Renamed a folder of the media bin");
    }
}

// False means that the move was refused. A move that leaves the list as it was still gives true,
// but writes nothing.
bool SessionBin::bin_move_folder(std::string_view id, const std::optional<std::string>& parent) {
    const auto folders = bf::folder_list(doc.project.extra);
    const auto moved = bf::move_folder(folders, id, parent);
    if (!moved) {
        return false;
    }
    if (*moved != folders) {
        bf::set_folder_list(doc.project.extra, *moved);
        touch("Moved a folder of the media bin");
    }
    return true;
}

void SessionBin::bin_delete_folder(std::string_view id) {
    auto& kept = doc.project.extra;
    const auto folders = bf::folder_list(kept);
    // An unknown id ends here, before the lists are rewritten and a change is reported.
    if (std::none_of(folders.begin(), folders.end(), [&](const bf::BinFolder& f) { return f.id == id; })) {
        return;
    }
    auto [left, parent] = bf::delete_folder(folders, id);
    bf::set_folder_list(kept, left);
    // Both lists are refiled from the removed folder to its parent, so its items stay in the bin
    // and don't go on naming a folder that is gone.
    bf::set_media_list(kept, bf::refolder(bf::media_list(kept), id, parent));
    bf::set_sound_list(kept, bf::refolder(bf::sound_list(kept), id, parent));
    // The view moves up as well if it was showing the removed folder.
    if (bin.folder == id) {
        bin.folder = parent;
    }
    touch("Removed a folder of the media bin");
}

// No folder means the top of the bin and needs no check; a named folder has to exist or nothing
// moves. The ids may be of pictures, clips and sounds together.
bool SessionBin::bin_move(const std::vector<std::string>& ids, const std::optional<std::string>& folder) {
    auto& kept = doc.project.extra;
    if (folder) {
        const auto folders = bf::folder_list(kept);
        if (std::none_of(folders.begin(), folders.end(), [&](const bf::BinFolder& f) { return f.id == *folder; })) {
            return false;
        }
    }
    const std::set<std::string_view> moving(ids.begin(), ids.end());
    bool changed = false;
    const auto move = [&](std::vector<json::Value> list) {
        for (auto& entry : list) {
            // An entry already in that folder doesn't count as changed, so dropping items where
            // they are reports no change.
            if (moving.contains(bf::id_of(entry)) && bf::facts_of(entry).folder != folder) {
                entry = bf::in_folder(entry, folder);
                changed = true;
            }
        }
        return list;
    };
    // Both lists go through `move` before `changed` is tested, since either may hold the ids.
    auto media = move(bf::media_list(kept));
    auto sounds = move(bf::sound_list(kept));
    if (!changed) {
        return false;
    }
    bf::set_media_list(kept, std::move(media));
    bf::set_sound_list(kept, std::move(sounds));
    touch("Moved in the media bin");
    return true;
}

void SessionBin::bin_place_read(std::vector<json::Object>& entries, bool top) {
    // A folder read from the disk names each file's folder by its path ("Trip/Day 1"): each level becomes a bin
    // folder, made once per path; a level the folder rules refuse puts its files one level up instead.
    std::map<std::string, std::optional<std::string>, std::less<>> made;
    // For "Trip/Day 1" the first pass takes "Trip" and makes it under the open folder; the second
    // takes "Day 1" and makes it under Trip, and its id is returned.
    const auto folder_for = [&](std::string_view path) {
        std::optional<std::string> parent = bin.folder;
        std::size_t from = 0;
        while (from <= path.size()) {
            // With no further slash, find gives npos and the minimum turns that into the path's
            // end; `from` then passes the end and the loop stops.
            const std::size_t to = std::min(path.find('/', from), path.size());
            // The key is the path up to this level, not the bare name, so "A/Day 1" and "B/Day 1"
            // stay two folders.
            const std::string key(path.substr(0, to));
            auto it = made.find(key);
            if (it == made.end()) {
                // A refusal is remembered too, as an empty value, so the next file on that path
                // doesn't try the level again.
                it = made.emplace(key, bin_new_folder(parent, path.substr(from, to - from))).first;
            }
            if (it->second) {
                parent = it->second;
            }
            from = to + 1;
        }
        return parent;
    };
    for (auto& entry : entries) {
        const json::Value whole(entry);
        const auto facts = bf::facts_of(whole);
        // `top` decides just where entries naming no folder go; paths are still built under the
        // open folder.
        std::optional<std::string> folder = top ? std::nullopt : bin.folder;
        // A folder value that isn't a folder id is read as a path from the disk; a proper id is
        // kept.
        if (facts.folder && !bf::is_folder_id(*facts.folder)) {
            folder = folder_for(*facts.folder);
        } else if (facts.folder) {
            folder = facts.folder;
        }
        if (folder != facts.folder) {
            entry = bf::in_folder(whole, folder).as_object();
        }
    }
}

}  // namespace kavro_editor::editor

/*
 * Sorts the files under a folder into groups, where a group holds the non-directory entries lying
 * directly in one directory and is named by that directory's path from the top folder.
 * folder_groups chooses the top name and passes a fresh Walk to walk, which calls itself for
 * subfolders and gathers the groups, the visited real paths and the entry count in that shared
 * state. Names starting with a dot are skipped.
 */
#include "kavro_editor/editor/folder_groups.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace kavro_editor::editor::bin_view {
namespace {

namespace fs = std::filesystem;

struct Walk {
    std::vector<FolderGroup> groups;
    std::set<fs::path> seen;  // directories already walked, by their real path (links can loop)
    std::size_t entries = 0;
};

void walk(Walk& w, const fs::path& dir, const std::string& name) {
    std::error_code ec;
    const fs::path real = fs::canonical(dir, ec);
    if (ec || !w.seen.insert(real).second) {
        return;
    }
    std::vector<fs::path> children;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        return;  // a folder that can't be listed adds nothing
    }
    for (const fs::directory_iterator end; it != end && w.entries < WALK_LIMIT; it.increment(ec)) {
        if (ec) {
            break;
        }
        // Counted over the whole recursion, dot names included, so WALK_LIMIT bounds the total and
        // not one folder.
        ++w.entries;
        children.push_back(it->path());
    }
    std::stable_sort(children.begin(), children.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    std::vector<std::pair<fs::path, std::string>> folders;
    for (const fs::path& child : children) {
        const std::string leaf = child.filename().string();
        if (leaf.empty() || leaf.front() == '.') {
            continue;
        }
        const fs::file_status st = fs::status(child, ec);  // follows links
        if (ec) {
            continue;
        }
        if (fs::is_directory(st)) {
            folders.emplace_back(child, name + "/" + leaf);
        } else {
            auto group =
                std::find_if(w.groups.begin(), w.groups.end(), [&](const FolderGroup& g) { return g.folder == name; });
            if (group == w.groups.end()) {
                // Made at the first file, so a folder holding just subfolders gets no group.
                w.groups.push_back({name, {}});
                group = w.groups.end() - 1;
            }
            group->files.push_back(child);
        }
    }
    // Files of a folder come before those of the folders inside it.
    for (const auto& [path, sub] : folders) {
        walk(w, path, sub);
    }
}

}  // namespace

std::vector<FolderGroup> folder_groups(const std::filesystem::path& folder) {
    std::string top = folder.filename().string();
    // A trailing slash leaves the filename empty: "clips/" takes "clips" from its parent path,
    // while "/" falls through to "Folder".
    if (top.empty()) {
        top = folder.parent_path().filename().string();
    }
    if (top.empty()) {
        top = "Folder";
    }
    Walk w;
    walk(w, folder, top);
    return std::move(w.groups);
}

}  // namespace kavro_editor::editor::bin_view

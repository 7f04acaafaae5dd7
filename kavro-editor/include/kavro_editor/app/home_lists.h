#pragma once
// The home lists as the last listing read them, and the bookkeeping of the listings and preview reads under way.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/app/jobs.h"
#include "kavro_editor/home/view.h"

namespace kavro_editor::app {

struct HomeLists {
    std::vector<home::view::HomeProject> projects;
    std::vector<Unlisted> unlisted;  ///< folders of the projects root with a project file the list leaves out
    std::vector<Trashed> trashed;
    std::optional<DiskSpace> free_disk;
    std::map<std::string, std::pair<std::string, kavro_os::FolderSize>> sizes;  ///< id → (updated at, size)
    std::uint64_t generation = 0;                                               ///< raised by every listing started
    bool listing = false;                                                       ///< a listing job is under way
    bool list_again = false;           ///< another listing was asked for while one was under way
    std::vector<StoreChange> changes;  ///< changes waiting for the next listing's job, in order
    bool listed = false;
    std::vector<std::pair<std::string, std::string>> seen;  ///< (id, updated at) of each project of the last listing
    std::map<std::string, std::vector<std::string>> glances;
    std::set<std::string> glancing;  ///< projects whose preview pictures are being read
};

}  // namespace kavro_editor::app

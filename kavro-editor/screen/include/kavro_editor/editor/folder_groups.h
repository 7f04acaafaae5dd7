#pragma once
// A folder tree on the disk turned into groups of files, one group per folder that holds files, for importing a
// whole folder into the media bin.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavro_editor::editor::bin_view {

/// The files of one folder of the tree and the bin folder name they go into ("Trip", "Trip/Day 1").
struct FolderGroup {
    std::optional<std::string> folder;
    std::vector<std::filesystem::path> files;
    bool operator==(const FolderGroup&) const = default;
};

/// Most entries a folder walk looks at; a larger tree is cut there (the bin takes 300 files at most anyway).
inline constexpr std::size_t WALK_LIMIT = 20000;

/// Walks `folder` (entries sorted by name, names beginning with "." skipped, links followed, each directory once)
/// and gives one group per folder that holds files, in the order the folders are met. Unreadable entries are
/// skipped. Reads the disk on the calling thread.
[[nodiscard]] std::vector<FolderGroup> folder_groups(const std::filesystem::path& folder);

}  // namespace kavro_editor::editor::bin_view

// The project-list actions on whole project folders under the projects root: the Trash (move in, list with
// the 30-day purge, restore, delete for good, empty), duplicating a project, folder sizes and free disk space.
// No state besides the root and the clock; no locks.
#pragma once

#include "kavro_core/store.h"
#include "kavro_core/store/errors.h"
#include "kavro_core/utc.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::shelf {

namespace fs = std::filesystem;
using store::Result;
using store::StoreError;

/// One row of the Trash list.
struct Trashed {
    std::string id;
    std::string name;
    std::string deleted_at;                ///< RFC 3339 UTC with milliseconds
    std::optional<std::string> thumbnail;  ///< an embedded picture of an own-footage project
    std::uint64_t days_left = 0;           ///< whole days until the project is deleted for good
    std::uint64_t bytes = 0;               ///< size of the trashed folder
    double duration = 0;                   ///< seconds; 0 when the project cannot be read

    bool operator==(const Trashed&) const = default;
};

/// A new copy of a project.
struct Duplicated {
    std::string id;
    std::string name;
    fs::path folder;
    bool operator==(const Duplicated&) const = default;
};

/// Most ids one Trash operation takes.
inline constexpr std::size_t MAX_IDS = 500;
/// How long a trashed project is kept, in milliseconds (30 days).
inline constexpr std::int64_t KEEP_MS = 2'592'000'000;

/// Whether `copy_project` copies a project folder itself or a folder inside it.
enum class Level { Top, Inner };

class Shelf {
  public:
    Shelf(fs::path root, utc::Clock now);

    [[nodiscard]] const fs::path& root() const { return root_; }

    /// Moves projects into `.trash` with a mark each; ids whose folder is gone are skipped. Stops at the first
    /// failure; what was done before stays done.
    [[nodiscard]] Result<void> trash(std::span<const std::string> ids);
    /// The trashed projects, newest first; those trashed more than 30 days ago are deleted for good on the way.
    [[nodiscard]] std::vector<Trashed> trash_list();
    /// Moves trashed projects back under the root.
    [[nodiscard]] Result<void> restore(std::span<const std::string> ids);
    /// Deletes a trashed project and its mark for good; best effort, the id is not checked.
    void gone(std::string_view id);
    /// Deletes the whole Trash.
    [[nodiscard]] Result<void> empty_trash();
    /// Copies a project under its first free copy name; the copy has no restore points, history or exports.
    [[nodiscard]] Result<Duplicated> duplicate(store::Store& store, std::string_view id);
    /// `.trash/<id>.json` under the root.
    [[nodiscard]] fs::path mark_file(std::string_view id) const;
    /// Size in bytes of each listed project's folder.
    [[nodiscard]] std::map<std::string, std::uint64_t> sizes(const std::vector<store::Summary>& summaries) const;

  private:
    fs::path root_;
    utc::Clock now_;
};

/// "Pick a project." for no ids or more than 500; "That project id is not valid." at the first bad id.
[[nodiscard]] Result<void> check_ids(std::span<const std::string> ids);

/// Copies a project folder: regular files with their permissions, folders recursively; links and special files
/// are left out; at the top, `restore` and `history` are left out and `exports` is made empty.
[[nodiscard]] fsx::Io<void> copy_project(const fs::path& from, const fs::path& to, Level level);

/// Free bytes for the user and total bytes of the volume holding `path`; none when it cannot be examined.
[[nodiscard]] std::optional<kavro_os::DiskSpace> disk_space(const fs::path& path);

/// The "shelf-failed" error of an operating-system error.
[[nodiscard]] StoreError io(const kavro_os::IoError& e);

}  // namespace kavro_core::shelf

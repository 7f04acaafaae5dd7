#pragma once
// What the application asks of the project store and the shelf (trash, restore, duplicate, disk space) over one
// projects root, and of a project's version history. Background jobs hold their own shared reference; every
// operation may be called from any thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/validate.h"

namespace kavro_editor::app {

/// A failure of the store or the shelf: a fixed code and the sentence shown to people.
struct StoreError {
    std::string code;
    std::string message;
    bool operator==(const StoreError&) const = default;
};
template <class T>
using StoreResult = tl::expected<T, StoreError>;

/// One row of the project list.
struct Summary {
    std::string id;
    std::string name;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> frame;
    std::optional<std::string> thumbnail;
    double duration = 0;
    std::optional<std::uint64_t> clips;
    bool has_items = false;
    bool lyric_video = false;
    bool own = false;
    bool frame_original = false;
    bool operator==(const Summary&) const = default;
};

/// A project made or copied by the store.
struct NewProject {
    std::string id;
    std::string name;
    std::filesystem::path folder;
    bool operator==(const NewProject&) const = default;
};

/// One project in the trash.
struct Trashed {
    std::string id;
    std::string name;
    std::string deleted_at;                ///< RFC 3339 UTC
    std::optional<std::string> thumbnail;  ///< a `data:` URL
    std::uint64_t days_left = 0;
    std::uint64_t bytes = 0;
    double duration = 0;
    bool operator==(const Trashed&) const = default;
};

/// Bytes free for the user and total bytes of a volume.
struct DiskSpace {
    std::uint64_t free = 0;
    std::uint64_t total = 0;
    bool operator==(const DiskSpace&) const = default;
};

/// An opened project exactly as validation returned it.
using Opened = kavro_core::validate::Validated;

/// One saved version of a project.
struct Version {
    std::string id;
    std::string at;                   ///< RFC 3339 UTC time
    std::vector<std::string> labels;  ///< the edits it holds, oldest first
    bool operator==(const Version&) const = default;
};

class ProjectStore {
  public:
    virtual ~ProjectStore() = default;

    [[nodiscard]] virtual const std::filesystem::path& root() const = 0;
    /// Every listed project, newest edit first. Never fails.
    [[nodiscard]] virtual std::vector<Summary> list() = 0;
    /// Up to 8 preview pictures (data URLs) of an own-footage project, in cut order. Never fails.
    [[nodiscard]] virtual std::vector<std::string> glance(std::string_view id) = 0;
    /// A new empty own-footage project; `frame` none for a shape taken from the first clip.
    [[nodiscard]] virtual StoreResult<NewProject> create_own_at(std::string_view name,
                                                                std::optional<std::string_view> frame,
                                                                std::optional<double> frame_rate) = 0;
    [[nodiscard]] virtual StoreResult<void> rename(std::string_view id, std::string_view name) = 0;
    /// The default name of a project made on `date`: the day's name, or its first free copy name.
    [[nodiscard]] virtual std::string day_name(std::chrono::year_month_day date,
                                               std::span<const std::string> existing) = 0;
    /// Bytes of a project folder under the root; 0 when it cannot be read.
    [[nodiscard]] virtual std::uint64_t folder_bytes(std::string_view id) = 0;
    /// The space of the volume holding the root; none when it cannot be asked.
    [[nodiscard]] virtual std::optional<DiskSpace> disk_space() = 0;

    [[nodiscard]] virtual StoreResult<void> trash(std::span<const std::string> ids) = 0;
    /// The trash, newest first; also deletes what was trashed more than 30 days ago. Never fails.
    [[nodiscard]] virtual std::vector<Trashed> trash_list() = 0;
    [[nodiscard]] virtual StoreResult<void> restore(std::span<const std::string> ids) = 0;
    /// Checks ids before anything is deleted: 1 to 500 valid project ids.
    [[nodiscard]] virtual StoreResult<void> check_ids(std::span<const std::string> ids) = 0;
    /// Deletes a trashed project for good, best effort.
    virtual void gone(std::string_view id) = 0;
    [[nodiscard]] virtual StoreResult<void> empty_trash() = 0;
    /// Copies a project under its next free copy name.
    [[nodiscard]] virtual StoreResult<NewProject> duplicate(std::string_view id) = 0;
    /// Writes project `id`'s package file to `destination`, which is only ever replaced whole.
    [[nodiscard]] virtual StoreResult<void> export_package(std::string_view id,
                                                           const std::filesystem::path& destination) = 0;
    /// Unpacks a package file into a new project folder under the root, all or nothing; the new project's id.
    [[nodiscard]] virtual StoreResult<std::string> import_package(const std::filesystem::path& package) = 0;

    /// Reads and validates project `id` (falling back to its backup); the refusal of validation comes back as
    /// its sentence.
    [[nodiscard]] virtual StoreResult<Opened> open(std::string_view id) = 0;
    /// Saves a document that validates unchanged.
    [[nodiscard]] virtual StoreResult<void> save(std::string_view id, const kavro_core::json::Value& document) = 0;
    /// The project's saved versions, newest first; empty when it has none or they cannot be read.
    [[nodiscard]] virtual std::vector<Version> versions(const std::filesystem::path& folder) = 0;
    /// Keeps `document` as a new current version; none when it could not be kept.
    [[nodiscard]] virtual std::optional<Version> record(const std::filesystem::path& folder,
                                                        const std::vector<std::string>& labels,
                                                        const kavro_core::json::Value& document,
                                                        std::chrono::system_clock::time_point at) = 0;
    /// The current version's id; none when there are no versions.
    [[nodiscard]] virtual std::optional<std::string> current_version(const std::filesystem::path& folder) = 0;
    /// The document kept as version `id`; none for an unknown id or a version that cannot be read.
    [[nodiscard]] virtual std::optional<kavro_core::json::Value> read_version(const std::filesystem::path& folder,
                                                                              std::string_view id) = 0;
    /// Marks version `id` as the current one; false when that could not be written.
    virtual bool set_current(const std::filesystem::path& folder, std::string_view id) = 0;
};

/// The store and shelf of the program over `root`.
[[nodiscard]] std::shared_ptr<ProjectStore> open_store(const std::filesystem::path& root);

/// The name rule of projects: trimmed of white space, 1 to 100 UTF-16 units; none otherwise.
[[nodiscard]] std::optional<std::string> checked_name(std::string_view name);

}  // namespace kavro_editor::app

#pragma once
// What the editing session and the application ask of the project store and the shelf (trash, restore, duplicate,
// disk space) over one projects root, and of a project's version history. The application makes the store
// (`app::open_store`); the session saves through it. Background jobs hold their own shared reference; every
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

#include "kavro_core/history.h"
#include "kavro_core/json.h"
#include "kavro_core/restore_points.h"
#include "kavro_core/shelf.h"
#include "kavro_core/store.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor::edit {

// The store's own types, used as they are.
using StoreError = kavro_core::store::StoreError;
template <class T>
using StoreResult = kavro_core::store::Result<T>;
/// One row of the project list.
using Summary = kavro_core::store::Summary;
using Unlisted = kavro_core::store::Unlisted;
/// A project made by the store.
using NewProject = kavro_core::store::Handle;
/// A copy made by the shelf.
using Duplicated = kavro_core::shelf::Duplicated;
/// One project in the trash.
using Trashed = kavro_core::shelf::Trashed;
/// Bytes free for the user and total bytes of a volume.
using DiskSpace = kavro_os::DiskSpace;
/// An opened project exactly as validation returned it.
using Opened = kavro_core::store::Opened;
/// One saved version of a project.
using Version = kavro_core::history::Step;
/// What reading picked files into a project took and refused.
using ReadFiles = kavro_media::import::ReadFiles;
/// What importing files into a saved project added and refused.
using ImportReport = kavro_media::import::ImportReport;

class ProjectStore {
  public:
    virtual ~ProjectStore() = default;

    [[nodiscard]] virtual const std::filesystem::path& root() const = 0;
    /// Every listed project, newest edit first. Never fails.
    [[nodiscard]] virtual std::vector<Summary> list() = 0;
    /// As `list`, also naming in `unlisted` each folder with a project file that the list leaves out.
    [[nodiscard]] virtual std::vector<Summary> list_naming_unlisted(std::vector<Unlisted>& unlisted) {
        unlisted.clear();
        return list();
    }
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
    /// The size of a project folder under the root, each file once (0 when it cannot be read), with its files
    /// that have more names, which other folders may share.
    [[nodiscard]] virtual kavro_os::FolderSize folder_size(std::string_view id) = 0;
    /// The bytes of `folder_size`.
    [[nodiscard]] std::uint64_t folder_bytes(std::string_view id) { return folder_size(id).bytes; }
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
    [[nodiscard]] virtual StoreResult<Duplicated> duplicate(std::string_view id) = 0;
    /// Writes project `id`'s package file to `destination`, which is only ever replaced whole.
    [[nodiscard]] virtual StoreResult<void> export_package(std::string_view id,
                                                           const std::filesystem::path& destination) = 0;
    /// Unpacks a package file into a new project folder under the root, all or nothing; the new project's id.
    [[nodiscard]] virtual StoreResult<std::string> import_package(const std::filesystem::path& package) = 0;
    /// Makes a new project folder of a project document downloaded from the account's backup; as
    /// `kavro_core::store::Store::restore_from_account` does, the project already here is answered, not made again,
    /// unless a copy is asked for.
    [[nodiscard]] virtual StoreResult<kavro_core::store::Restored> restore_from_account(
        const kavro_core::json::Value& document, kavro_core::store::RestoreAs as) = 0;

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
    /// Every restore point of the project, whoever kept it: the saved versions and the copies kept before the
    /// store's saves. Reads project documents: off the UI thread.
    [[nodiscard]] virtual kavro_core::restore_points::Points restore_points(const std::filesystem::path& folder) = 0;
    /// The document kept as restore point `id`; none for an unknown id or one that cannot be read.
    [[nodiscard]] virtual std::optional<kavro_core::json::Value> read_restore_point(const std::filesystem::path& folder,
                                                                                    std::string_view id) = 0;

    /// Copies picked files into saved project `id`, files them in its bins, lays its pictures and videos after
    /// the last cut (a picture lasting `still_seconds`) and saves it.
    [[nodiscard]] virtual StoreResult<ImportReport> import_files(std::string_view id,
                                                                 const std::vector<std::filesystem::path>& paths,
                                                                 double still_seconds) = 0;
    /// Reads picked files into project `id`'s folder (copied or linked) for the open editor to add; `room` is how
    /// many pictures and videos its bin still takes. Never fails as a whole.
    [[nodiscard]] virtual ReadFiles read_files(std::string_view id, const std::vector<std::filesystem::path>& paths,
                                               std::size_t room, kavro_media::import::Placement placement) = 0;
};

}  // namespace kavro_editor::editor::edit

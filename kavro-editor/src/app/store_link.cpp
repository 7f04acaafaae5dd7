// The program's project store over a projects root: kavro-core's project store, shelf and version history.
#include <filesystem>

#include "kavro_core/fsx.h"
#include "kavro_core/history.h"
#include "kavro_core/names.h"
#include "kavro_core/restore_voice.h"
#include "kavro_core/shelf.h"
#include "kavro_core/store.h"
#include "kavro_core/transfer.h"
#include "kavro_editor/app/project_store.h"

namespace kavro_editor::app {
namespace {

namespace fs = std::filesystem;
namespace core = kavro_core;

// A result of the store with its value dropped.
template <class T>
StoreResult<void> done_or_error(const core::store::Result<T>& r) {
    // T is never read here, only whether the result holds a value, so one helper serves store,
    // shelf and transfer calls alike. A failure keeps its error unchanged; on success the value is
    // dropped.
    if (!r) {
        return tl::make_unexpected(r.error());
    }
    return {};
}

// Answers the ProjectStore interface with one store and one shelf opened on the same root. Methods
// taking a project id go through those two or build root / id; methods taking a folder hand it
// straight to the history and restore point functions and never consult the root.
class CoreStore final : public ProjectStore {
  public:
    // The root is copied into both members. Moving it into store_ would hand shelf_ an emptied
    // path, since store_ is initialised first.
    explicit CoreStore(fs::path root)
        : store_(root, core::utc::system_clock()), shelf_(root, core::utc::system_clock()) {}

    const fs::path& root() const override { return store_.root(); }
    std::vector<Summary> list() override { return store_.list(); }
    // Cleared first, so a vector reused by the caller ends with this listing's entries alone and
    // not those of an earlier one.
    std::vector<Summary> list_naming_unlisted(std::vector<Unlisted>& unlisted) override {
        unlisted.clear();
        return store_.list(&unlisted);
    }
    std::vector<std::string> glance(std::string_view id) override { return store_.glance(id); }
    // An absent frame is an ordinary input: use_template passes nullopt when the preferred shape
    // is "original", and the chosen shape's text otherwise.
    StoreResult<NewProject> create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                          std::optional<double> frame_rate) override {
        return store_.create_own_at(name, frame, frame_rate);
    }
    StoreResult<void> rename(std::string_view id, std::string_view name) override {
        return done_or_error(store_.rename(id, name));
    }
    // Reads nothing from the store: the name depends on the date and on the names the caller
    // passes, so a stale list gives a name chosen against stale names.
    std::string day_name(std::chrono::year_month_day date, std::span<const std::string> existing) override {
        return core::names::month_day_name(date, existing);
    }
    kavro_os::FolderSize folder_size(std::string_view id) override {
        return kavro_os::measure_folder(store_.root() / std::string(id));
    }
    std::optional<DiskSpace> disk_space() override { return core::shelf::disk_space(store_.root()); }
    StoreResult<void> trash(std::span<const std::string> ids) override { return done_or_error(shelf_.trash(ids)); }
    std::vector<Trashed> trash_list() override { return shelf_.trash_list(); }
    StoreResult<void> restore(std::span<const std::string> ids) override { return done_or_error(shelf_.restore(ids)); }
    // Checks the ids without touching the shelf, so a caller can learn of a bad id before it
    // starts anything.
    StoreResult<void> check_ids(std::span<const std::string> ids) override {
        return done_or_error(core::shelf::check_ids(ids));
    }
    void gone(std::string_view id) override { shelf_.gone(id); }
    StoreResult<void> empty_trash() override { return done_or_error(shelf_.empty_trash()); }
    // The shelf holds no reference to the store, so the store is lent to it for this one call.
    StoreResult<Duplicated> duplicate(std::string_view id) override { return shelf_.duplicate(store_, id); }
    StoreResult<void> export_package(std::string_view id, const fs::path& destination) override {
        // The id becomes part of a path: only a project id may name the folder that is read.
        if (!core::validate::is_project_id(id)) {
            // Refused before the path is built: joining an absolute path to the root would replace
            // the root, and ".." parts would climb out of it.
            return tl::make_unexpected(core::store::errors::invalid_project());
        }
        return done_or_error(core::transfer::export_project(store_.root() / std::string(id), destination));
    }
    StoreResult<core::store::Restored> restore_from_account(const core::json::Value& document,
                                                            core::store::RestoreAs as) override {
        return store_.restore_from_account(document, as);
    }
    StoreResult<std::string> import_package(const fs::path& package) override {
        auto imported = core::transfer::import_project(package, store_.root());
        if (!imported) {
            return tl::make_unexpected(imported.error());
        }
        // Only the new project's id is passed on. The explicit move is needed because a member of
        // a local is not moved implicitly on return.
        return std::move(imported->id);
    }
    StoreResult<Opened> open(std::string_view id) override { return store_.open(id); }
    StoreResult<void> save(std::string_view id, const core::json::Value& document) override {
        return done_or_error(store_.save(id, document));
    }
    std::vector<Version> versions(const fs::path& folder) override { return core::history::list(folder); }
    std::optional<Version> record(const fs::path& folder, const std::vector<std::string>& labels,
                                  const core::json::Value& document,
                                  std::chrono::system_clock::time_point at) override {
        auto step = core::restore_points::record_with_voice(folder, labels, document, at);
        // An empty step becomes nullopt, so the caller must treat a missing version as a possible
        // outcome; no error text comes with it.
        if (!step) {
            return std::nullopt;
        }
        return std::move(*step);
    }
    std::optional<std::string> current_version(const fs::path& folder) override {
        return core::history::current(folder);
    }
    std::optional<core::json::Value> read_version(const fs::path& folder, std::string_view id) override {
        return core::history::read(folder, id);
    }
    core::restore_points::Points restore_points(const fs::path& folder) override {
        return core::restore_points::list(folder);
    }
    std::optional<core::json::Value> read_restore_point(const fs::path& folder, std::string_view id) override {
        return core::restore_points::read(folder, id);
    }
    bool set_current(const fs::path& folder, std::string_view id) override {
        return core::history::set_current(folder, id).has_value();
    }
    StoreResult<ImportReport> import_files(std::string_view id, const std::vector<fs::path>& paths,
                                           double still_seconds) override {
        return kavro_media::import::import_files(store_, id, paths, still_seconds);
    }
    // Failures come back per file inside ReadFiles rather than as one error. fill_template relies
    // on this by passing one path at a time, which tells it which file gave which visual.
    ReadFiles read_files(std::string_view id, const std::vector<fs::path>& paths, std::size_t room,
                         kavro_media::import::Placement placement) override {
        return kavro_media::import::read_files_as(store_, id, paths, room, placement);
    }

  private:
    core::store::Store store_;
    core::shelf::Shelf shelf_;
};

}  // namespace

// Shared ownership lets a background job keep its own copy of the pointer, so the store outlives
// the job even if the application lets go of it meanwhile.
std::shared_ptr<ProjectStore> open_store(const fs::path& root) { return std::make_shared<CoreStore>(root); }

std::optional<std::string> checked_name(std::string_view name) { return kavro_core::store::checked_name(name); }

}  // namespace kavro_editor::app

// A session's saves without the application: the core project store over a test folder, stamping a fixed time, and
// save jobs that run on the calling thread. Shared by the session's tests and the editor's, so that both write
// through the same store and can be compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/store.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/edit/saving.h"

namespace session_saving {

namespace fs = std::filesystem;
using namespace kavro_editor::editor::edit;

/// The core store over `root`; the calls the session makes (open, save, versions) go to it, the rest answer
/// nothing. Its clock stands still, so a saved file does not depend on when the test ran.
class CoreStore final : public ProjectStore {
  public:
    explicit CoreStore(const fs::path& root)
        : store_(root, [] { return kavro_core::utc::from_unix_ms(1'767'225'600'000); }) {}

    const fs::path& root() const override { return store_.root(); }
    std::vector<Summary> list() override { return {}; }
    std::vector<std::string> glance(std::string_view) override { return {}; }
    StoreResult<NewProject> create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                          std::optional<double> frame_rate) override {
        return store_.create_own_at(name, frame, frame_rate);
    }
    StoreResult<void> rename(std::string_view id, std::string_view name) override { return store_.rename(id, name); }
    std::string day_name(std::chrono::year_month_day, std::span<const std::string>) override { return {}; }
    kavro_os::FolderSize folder_size(std::string_view) override { return {}; }
    std::optional<DiskSpace> disk_space() override { return std::nullopt; }
    StoreResult<void> trash(std::span<const std::string>) override { return {}; }
    std::vector<Trashed> trash_list() override { return {}; }
    StoreResult<void> restore(std::span<const std::string>) override { return {}; }
    StoreResult<void> check_ids(std::span<const std::string>) override { return {}; }
    void gone(std::string_view) override {}
    StoreResult<void> empty_trash() override { return {}; }
    StoreResult<Duplicated> duplicate(std::string_view) override { return tl::make_unexpected(StoreError{}); }
    StoreResult<void> export_package(std::string_view, const fs::path&) override { return {}; }
    StoreResult<std::string> import_package(const fs::path&) override { return tl::make_unexpected(StoreError{}); }
    StoreResult<kavro_core::store::Restored> restore_from_account(const kavro_core::json::Value&,
                                                                  kavro_core::store::RestoreAs) override {
        return tl::make_unexpected(StoreError{});
    }
    StoreResult<Opened> open(std::string_view id) override { return store_.open(id); }
    StoreResult<void> save(std::string_view id, const kavro_core::json::Value& document) override {
        return store_.save(id, document);
    }
    std::vector<Version> versions(const fs::path&) override { return {}; }
    std::optional<Version> record(const fs::path&, const std::vector<std::string>& labels,
                                  const kavro_core::json::Value&, std::chrono::system_clock::time_point) override {
        recorded.push_back(labels);
        return std::nullopt;
    }
    std::optional<std::string> current_version(const fs::path&) override { return std::nullopt; }
    std::optional<kavro_core::json::Value> read_version(const fs::path&, std::string_view) override {
        return std::nullopt;
    }
    kavro_core::restore_points::Points restore_points(const fs::path&) override { return {}; }
    std::optional<kavro_core::json::Value> read_restore_point(const fs::path&, std::string_view) override {
        return std::nullopt;
    }
    bool set_current(const fs::path&, std::string_view) override { return true; }
    StoreResult<ImportReport> import_files(std::string_view, const std::vector<fs::path>&, double) override {
        return ImportReport{};
    }
    ReadFiles read_files(std::string_view, const std::vector<fs::path>&, std::size_t,
                         kavro_media::import::Placement) override {
        return {};
    }

    /// The change names of every version asked for, in order.
    std::vector<std::vector<std::string>> recorded;

  private:
    kavro_core::store::Store store_;
};

/// Save jobs run where they are asked for; their results wait in `done` for the test to hand back.
class InlineSaves final : public kavro_editor::editor::edit::SaveJobs {
  public:
    void run_save(std::function<void()>, std::function<kavro_editor::editor::edit::SaveDone()> work) override {
        done.push_back(work());
    }
    std::vector<kavro_editor::editor::edit::SaveDone> done;
};

/// The fixture project `file` (a project document) laid into `root` as project `id`, the way the store keeps it.
inline void lay_project(const fs::path& root, const std::string& id, const fs::path& file) {
    fs::create_directories(root / id);
    fs::copy_file(file, root / id / "project.json", fs::copy_options::overwrite_existing);
}

}  // namespace session_saving

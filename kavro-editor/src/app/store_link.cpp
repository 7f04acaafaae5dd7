// The program's project store over a projects root: the project store and the shelf of kavro-core.
//
// Until those are in the tree, a store that lists nothing and refuses every change with a plain sentence stands
// in, so nothing is reported as done that was not done.
#include <fmt/format.h>

#include <filesystem>

#include "kavro_editor/app/project_store.h"

#if KAVRO_HAS_STORE
#include "kavro_core/fsx.h"
#include "kavro_core/history.h"
#include "kavro_core/names.h"
#include "kavro_core/shelf.h"
#include "kavro_core/store.h"
#include "kavro_core/transfer.h"

namespace kavro_editor::app {
namespace {

namespace fs = std::filesystem;
namespace core = kavro_core;

StoreError error_of(const core::store::StoreError& e) { return {e.code, e.message}; }

template <class T>
tl::unexpected<StoreError> failure(const core::store::Result<T>& r) {
    return tl::make_unexpected(error_of(r.error()));
}

class CoreStore final : public ProjectStore {
  public:
    explicit CoreStore(fs::path root)
        : store_(root, core::utc::system_clock()), shelf_(root, core::utc::system_clock()) {}

    const fs::path& root() const override { return store_.root(); }
    std::vector<Summary> list() override {
        std::vector<Summary> out;
        for (auto& s : store_.list()) {
            out.push_back({std::move(s.id), std::move(s.name), std::move(s.created_at), std::move(s.updated_at),
                           std::move(s.frame), std::move(s.thumbnail), s.duration, s.clips, s.has_items, s.lyric_video,
                           s.own, s.frame_original});
        }
        return out;
    }
    std::vector<std::string> glance(std::string_view id) override { return store_.glance(id); }
    StoreResult<NewProject> create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                          std::optional<double> frame_rate) override {
        auto made = store_.create_own_at(name, frame, frame_rate);
        if (!made) {
            return failure(made);
        }
        return NewProject{made->id, made->name, made->folder};
    }
    StoreResult<void> rename(std::string_view id, std::string_view name) override {
        auto done = store_.rename(id, name);
        if (!done) {
            return failure(done);
        }
        return {};
    }
    std::string day_name(std::chrono::year_month_day date, std::span<const std::string> existing) override {
        return core::names::month_day_name(date, existing);
    }
    std::uint64_t folder_bytes(std::string_view id) override {
        return core::fsx::folder_bytes(store_.root() / std::string(id));
    }
    std::optional<DiskSpace> disk_space() override {
        const auto space = core::shelf::disk_space(store_.root());
        if (!space) {
            return std::nullopt;
        }
        return DiskSpace{space->free, space->total};
    }
    StoreResult<void> trash(std::span<const std::string> ids) override {
        auto done = shelf_.trash(ids);
        if (!done) {
            return failure(done);
        }
        return {};
    }
    std::vector<Trashed> trash_list() override {
        std::vector<Trashed> out;
        for (auto& t : shelf_.trash_list()) {
            out.push_back({std::move(t.id), std::move(t.name), std::move(t.deleted_at), std::move(t.thumbnail),
                           t.days_left, t.bytes, t.duration});
        }
        return out;
    }
    StoreResult<void> restore(std::span<const std::string> ids) override {
        auto done = shelf_.restore(ids);
        if (!done) {
            return failure(done);
        }
        return {};
    }
    StoreResult<void> check_ids(std::span<const std::string> ids) override {
        auto ok = core::shelf::check_ids(ids);
        if (!ok) {
            return failure(ok);
        }
        return {};
    }
    void gone(std::string_view id) override { shelf_.gone(id); }
    StoreResult<void> empty_trash() override {
        auto done = shelf_.empty_trash();
        if (!done) {
            return failure(done);
        }
        return {};
    }
    StoreResult<NewProject> duplicate(std::string_view id) override {
        auto copy = shelf_.duplicate(store_, id);
        if (!copy) {
            return failure(copy);
        }
        return NewProject{copy->id, copy->name, copy->folder};
    }
    StoreResult<void> export_package(std::string_view id, const fs::path& destination) override {
        // The id becomes part of a path: only a project id may name the folder that is read.
        if (!core::validate::is_project_id(id)) {
            return tl::make_unexpected(error_of(core::store::errors::invalid_project()));
        }
        auto packed = core::transfer::export_project(store_.root() / std::string(id), destination);
        if (!packed) {
            return failure(packed);
        }
        return {};
    }
    StoreResult<std::string> import_package(const fs::path& package) override {
        auto imported = core::transfer::import_project(package, store_.root());
        if (!imported) {
            return failure(imported);
        }
        return std::move(imported->id);
    }
    StoreResult<Opened> open(std::string_view id) override {
        auto opened = store_.open(id);
        if (!opened) {
            return failure(opened);
        }
        return std::move(*opened);
    }
    StoreResult<void> save(std::string_view id, const core::json::Value& document) override {
        auto saved = store_.save(id, document);
        if (!saved) {
            return failure(saved);
        }
        return {};
    }
    std::vector<Version> versions(const fs::path& folder) override {
        std::vector<Version> out;
        for (auto& step : core::history::list(folder)) {
            out.push_back({std::move(step.id), std::move(step.at), std::move(step.labels)});
        }
        return out;
    }
    std::optional<Version> record(const fs::path& folder, const std::vector<std::string>& labels,
                                  const core::json::Value& document,
                                  std::chrono::system_clock::time_point at) override {
        auto step = core::history::record(folder, labels, document, at);
        if (!step) {
            return std::nullopt;
        }
        return Version{std::move(step->id), std::move(step->at), std::move(step->labels)};
    }
    std::optional<std::string> current_version(const fs::path& folder) override {
        return core::history::current(folder);
    }
    std::optional<core::json::Value> read_version(const fs::path& folder, std::string_view id) override {
        return core::history::read(folder, id);
    }
    bool set_current(const fs::path& folder, std::string_view id) override {
        return core::history::set_current(folder, id).has_value();
    }

  private:
    core::store::Store store_;
    core::shelf::Shelf shelf_;
};

}  // namespace

std::shared_ptr<ProjectStore> open_store(const fs::path& root) { return std::make_shared<CoreStore>(root); }

std::optional<std::string> checked_name(std::string_view name) { return kavro_core::store::checked_name(name); }

}  // namespace kavro_editor::app

#else

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kavro_editor::app {
namespace {

namespace fs = std::filesystem;

StoreError not_built() { return {"not-built", "The project store is not part of this build yet."}; }

class NoStore final : public ProjectStore {
  public:
    explicit NoStore(fs::path root) : root_(std::move(root)) {}

    const fs::path& root() const override { return root_; }
    std::vector<Summary> list() override { return {}; }
    std::vector<std::string> glance(std::string_view) override { return {}; }
    StoreResult<NewProject> create_own_at(std::string_view, std::optional<std::string_view>,
                                          std::optional<double>) override {
        return tl::make_unexpected(not_built());
    }
    StoreResult<void> rename(std::string_view, std::string_view) override { return tl::make_unexpected(not_built()); }
    std::string day_name(std::chrono::year_month_day date, std::span<const std::string>) override {
        return fmt::format("{:02}{:02}", static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    }
    std::uint64_t folder_bytes(std::string_view) override { return 0; }
    std::optional<DiskSpace> disk_space() override {
        std::error_code ec;
        const auto s = fs::space(root_, ec);
        if (ec) {
            return std::nullopt;
        }
        return DiskSpace{s.available, s.capacity};
    }
    StoreResult<void> trash(std::span<const std::string>) override { return tl::make_unexpected(not_built()); }
    std::vector<Trashed> trash_list() override { return {}; }
    StoreResult<void> restore(std::span<const std::string>) override { return tl::make_unexpected(not_built()); }
    StoreResult<void> check_ids(std::span<const std::string>) override { return tl::make_unexpected(not_built()); }
    void gone(std::string_view) override {}
    StoreResult<void> empty_trash() override { return tl::make_unexpected(not_built()); }
    StoreResult<NewProject> duplicate(std::string_view) override { return tl::make_unexpected(not_built()); }
    StoreResult<void> export_package(std::string_view, const fs::path&) override {
        return tl::make_unexpected(not_built());
    }
    StoreResult<std::string> import_package(const fs::path&) override { return tl::make_unexpected(not_built()); }
    StoreResult<Opened> open(std::string_view) override { return tl::make_unexpected(not_built()); }
    StoreResult<void> save(std::string_view, const kavro_core::json::Value&) override {
        return tl::make_unexpected(not_built());
    }
    std::vector<Version> versions(const fs::path&) override { return {}; }
    std::optional<Version> record(const fs::path&, const std::vector<std::string>&, const kavro_core::json::Value&,
                                  std::chrono::system_clock::time_point) override {
        return std::nullopt;
    }
    std::optional<std::string> current_version(const fs::path&) override { return std::nullopt; }
    std::optional<kavro_core::json::Value> read_version(const fs::path&, std::string_view) override {
        return std::nullopt;
    }
    bool set_current(const fs::path&, std::string_view) override { return false; }

  private:
    fs::path root_;
};

}  // namespace

std::shared_ptr<ProjectStore> open_store(const fs::path& root) { return std::make_shared<NoStore>(root); }

std::optional<std::string> checked_name(std::string_view name) {
    // Trim Unicode white space at both ends, then count UTF-16 units.
    std::size_t begin = 0;
    std::size_t end = name.size();
    auto white_at = [&](std::size_t at, std::size_t* len) {
        int32_t i = static_cast<int32_t>(at);
        UChar32 c = 0;
        U8_NEXT(name.data(), i, static_cast<int32_t>(name.size()), c);
        *len = static_cast<std::size_t>(i) - at;
        return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
    };
    std::size_t len = 0;
    while (begin < end && white_at(begin, &len)) {
        begin += len;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (!white_at(start, &len) || start + len != end) {
            break;
        }
        end = start;
    }
    const std::string_view trimmed = name.substr(begin, end - begin);
    std::size_t units = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(trimmed.size());) {
        UChar32 c = 0;
        U8_NEXT(trimmed.data(), i, static_cast<int32_t>(trimmed.size()), c);
        units += c >= 0x10000 ? 2 : 1;
    }
    if (units == 0 || units > 100) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

}  // namespace kavro_editor::app

#endif

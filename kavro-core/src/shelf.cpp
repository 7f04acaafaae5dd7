/*
 * Manages project folders on disk: moving them to a trash, listing, restoring and erasing them
 * there, and making copies. A trashed project is a folder under .trash with a JSON mark beside it
 * that holds its deletion time and name, and trash_list uses that time to erase expired entries as
 * it lists. duplicate builds its copy in a work folder and renames it into place at the end. The
 * state shared between the methods is the folder tree under root_, with now_ as the source of
 * time.
 */
#include "kavro_core/shelf.h"

#include "kavro_core/names.h"
#include "kavro_core/project_file.h"
#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_core::shelf {

namespace {

constexpr std::int64_t DAY_MS = 86'400'000;
constexpr int DUPLICATE_TRIES = 5;

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as taking the name.
bool exists_at(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// An unreadable file and one that fails validation give the same empty result, so callers cannot
// tell them apart.
std::optional<validate::Validated> validated_at(const fs::path& folder) {
    auto doc = project_file::read(folder / "project.json");
    if (!doc) return std::nullopt;
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid) return std::nullopt;
    return std::move(*valid);
}

std::optional<model::Project> read_project(const fs::path& folder) {
    auto valid = validated_at(folder);
    if (!valid) return std::nullopt;
    return valid->take_project();
}

std::optional<std::string> embedded_thumbnail(const model::Project& p) {
    for (const auto& item : p.items) {
        if (!item.shot().visual) continue;
        auto url = json::str_of(item.shot().visual->extra, "thumbnailUrl");
        // The lower bound of 11 is the length of "data:image/" itself. A thumbnail outside the
        // bounds is passed over and the search goes on with the next item.
        if (url && url->size() >= 11 && url->size() <= 273'131 && url->starts_with("data:image/")) {
            return std::string(*url);
        }
    }
    return std::nullopt;
}

// Rounds towards minus infinity where plain division rounds towards zero: -1 over DAY_MS gives -1,
// not 0. This matters when a deletion time lies ahead of the clock.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

StoreError io(const kavro_os::IoError& e) { return store::errors::shelf_failed(e); }

// Checks the whole list before the caller touches the disk, so one bad id rejects the request with
// nothing moved. The ids become path parts, which is why each must have the form of a project id.
Result<void> check_ids(std::span<const std::string> ids) {
    if (ids.empty() || ids.size() > MAX_IDS) return tl::make_unexpected(store::errors::pick_a_project());
    for (const auto& id : ids) {
        if (!validate::is_project_id(id)) return tl::make_unexpected(store::errors::invalid_project());
    }
    return {};
}

Shelf::Shelf(fs::path root, utc::Clock now) : root_(std::move(root)), now_(std::move(now)) {}

fs::path Shelf::mark_file(std::string_view id) const { return root_ / ".trash" / fmt::format("{}.json", id); }

Result<void> Shelf::trash(std::span<const std::string> ids) {
    if (auto c = check_ids(ids); !c) return c;
    if (auto m = kavro_os::make_folders(root_ / ".trash"); !m) return tl::make_unexpected(io(m.error()));
    for (const auto& id : ids) {
        fs::path live = root_ / id;
        // A project that is no longer there is skipped, so trashing the same id again is not an
        // error.
        if (!exists_at(live)) continue;
        auto project = read_project(live);
        std::string name = project ? project->name : id;
        // Clears an older trash entry with the same id, since a folder cannot be renamed onto one
        // that still has contents.
        gone(id);
        json::Object mark;
        mark["deletedAt"] = utc::rfc3339_ms(now_());
        mark["name"] = name;
        // The mark is written before the move, so a folder that arrives in the trash already has
        // its date. If a step fails, ids handled earlier in the loop stay in the trash.
        if (auto w = fsx::atomic_write(mark_file(id), json::to_text(mark)); !w) {
            return tl::make_unexpected(io(w.error()));
        }
        std::error_code ec;
        fs::rename(live, root_ / ".trash" / id, ec);
        if (ec) return tl::make_unexpected(io(kavro_os::os_error(ec)));
    }
    return {};
}

std::vector<Trashed> Shelf::trash_list() {
    std::vector<Trashed> rows;
    fs::path trash = root_ / ".trash";
    std::error_code ec;
    fs::directory_iterator it(trash, ec);
    if (ec) return rows;
    // Ids are collected first because the loop below erases folders and writes marks, which would
    // change the directory while it is being walked.
    std::vector<std::string> ids;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = kavro_core::utf8::lossy(it->path().filename().native());
        std::error_code e;
        if (!fs::is_directory(it->symlink_status(e)) || e || !validate::is_project_id(name)) continue;
        ids.push_back(name);
    }
    for (const auto& id : ids) {
        utc::Time now = now_();
        auto mark = fsx::read_json(mark_file(id));
        const json::Object* mark_object = mark ? mark->if_object() : nullptr;
        std::optional<utc::Time> deleted;
        if (mark_object != nullptr) {
            if (auto at = json::str_of(*mark_object, "deletedAt")) deleted = utc::parse_rfc3339(*at);
        }
        // Without a readable date the entry counts as deleted now. Saving that date lets the
        // retention time run from here; otherwise it would start again at each listing.
        if (!deleted) {
            deleted = now;
            json::Object fresh;
            fresh["deletedAt"] = utc::rfc3339_ms(now);
            fresh["name"] = id;
            (void)fsx::atomic_write(mark_file(id), json::to_text(fresh));
        }
        std::int64_t elapsed = utc::unix_ms(now) - utc::unix_ms(*deleted);
        if (elapsed > KEEP_MS) {
            gone(id);
            continue;
        }
        auto project = read_project(trash / id);
        Trashed row;
        row.id = id;
        if (project) {
            // The name comes from the project file, then from the mark, then from the id, so an
            // entry whose project cannot be read is still listed.
            row.name = project->name;
        } else if (auto n = mark_object ? json::str_of(*mark_object, "name") : std::nullopt) {
            row.name = std::string(*n);
        } else {
            row.name = id;
        }
        if (project && kavro_core::model::is_own(*project)) row.thumbnail = embedded_thumbnail(*project);
        row.deleted_at = utc::rfc3339_ms(*deleted);
        // Started days do not count: 36 hours after deletion floor_div gives 1 and 29 days are
        // left.
        std::int64_t left = 30 - floor_div(elapsed, DAY_MS);
        row.days_left = left > 0 ? static_cast<std::uint64_t>(left) : 0;
        row.bytes = fsx::folder_bytes(trash / id);
        row.duration = project ? project->duration : 0;
        rows.push_back(std::move(row));
    }
    // Newest first. This compares the texts made by rfc3339_ms, so it relies on their order
    // matching the order of the times.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Trashed& a, const Trashed& b) { return a.deleted_at > b.deleted_at; });
    return rows;
}

Result<void> Shelf::restore(std::span<const std::string> ids) {
    if (auto c = check_ids(ids); !c) return c;
    for (const auto& id : ids) {
        // Refuses to rename over a live project. The check runs per id, so those restored before a
        // conflict stay restored.
        if (exists_at(root_ / id)) return tl::make_unexpected(store::errors::project_exists());
        std::error_code ec;
        fs::rename(root_ / ".trash" / id, root_ / id, ec);
        if (ec) return tl::make_unexpected(io(kavro_os::os_error(ec)));
        fs::remove(mark_file(id), ec);
    }
    return {};
}

// Ignores errors and does not check the id, which is joined straight into a path; trash and
// trash_list both check it beforehand.
void Shelf::gone(std::string_view id) {
    std::error_code ec;
    fs::remove_all(root_ / ".trash" / id, ec);
    fs::remove(mark_file(id), ec);
}

Result<void> Shelf::empty_trash() {
    std::error_code ec;
    fs::remove_all(root_ / ".trash", ec);
    // A trash folder that does not exist counts as already empty.
    if (ec && ec != std::errc::no_such_file_or_directory) return tl::make_unexpected(io(kavro_os::os_error(ec)));
    return {};
}

Result<Duplicated> Shelf::duplicate(store::Store& store, std::string_view id) {
    if (!validate::is_project_id(id)) return tl::make_unexpected(store::errors::invalid_project());
    fs::path source = root_ / id;
    auto project = validated_at(source);
    if (!project) return tl::make_unexpected(store::errors::gone());

    std::vector<std::string> taken;
    for (auto& s : store.list()) taken.push_back(std::move(s.name));
    std::string name = names::next_copy_name(project->project().name, taken, names::MAX_PROJECT_NAME_UNITS);
    std::string new_id;
    for (int i = 0; i < DUPLICATE_TRIES; ++i) {
        new_id = store::new_folder_id(name);
        if (!exists_at(root_ / new_id)) break;
    }

    // The work folder lies under root_ like the final one, so finishing is a plain rename and the
    // copy gets its real name only once it is complete.
    fs::path work = root_ / fmt::format(".copy-{}", new_id);
    // Each failure from here on goes through this, so no half-made work folder is left under root_
    // if it can be removed.
    auto fail = [&] {
        std::error_code ec;
        fs::remove_all(work, ec);
        return tl::make_unexpected(store::errors::duplicate_failed());
    };
    // copy_project creates exports only when the source has it; the second call makes sure the
    // copy has the folder either way.
    if (!copy_project(source, work, Level::Top) || !kavro_os::make_folders(work / "exports")) return fail();
    json::Object& data = project->data();
    std::string now = utc::rfc3339_ms(now_());
    json::set(data, "id", json::Value(new_id));
    json::set(data, "name", json::Value(name));
    json::set(data, "createdAt", json::Value(now));
    json::set(data, "updatedAt", json::Value(now));
    // data is moved from here, so project must not be read afterwards.
    if (!fsx::atomic_write(work / "project.json", json::to_text(json::Value(std::move(data))))) return fail();
    std::error_code ec;
    // A backup copied from the source would still sit beside the new project.json with its new id
    // and name. The rename overwrites ec, so only its own result decides success.
    fs::remove(work / "project.json.bak", ec);
    fs::rename(work, root_ / new_id, ec);
    if (ec) return fail();
    return Duplicated{new_id, name, root_ / new_id};
}

std::map<std::string, std::uint64_t> Shelf::sizes(const std::vector<store::Summary>& summaries) const {
    std::map<std::string, std::uint64_t> out;
    for (const auto& s : summaries) out[s.id] = fsx::folder_bytes(root_ / s.id);
    return out;
}

fsx::Io<void> copy_project(const fs::path& from, const fs::path& to, Level level) {
    if (auto m = kavro_os::make_folders(to); !m) return m;
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) return tl::make_unexpected(kavro_os::os_error(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().native();
        // Applies to the top level only: a folder named history deeper down is copied like any
        // other. The same holds for exports, which at the top is made without its contents.
        if (level == Level::Top && (name == "restore" || name == "history")) continue;
        std::error_code e;
        auto status = it->symlink_status(e);
        if (e) return tl::make_unexpected(kavro_os::os_error(e));
        if (fs::is_directory(status)) {
            auto r = level == Level::Top && name == "exports" ? kavro_os::make_folders(to / name)
                                                              : copy_project(it->path(), to / name, Level::Inner);
            if (!r) return r;
        } else if (fs::is_regular_file(status)) {
            if (auto c = kavro_os::copy_regular(it->path(), to / name); !c) return c;
        }
    }
    return {};
}

std::optional<kavro_os::DiskSpace> disk_space(const fs::path& path) {
    return kavro_os::disk_space(fs::path(kavro_core::utf8::lossy(path.native())));
}

}  // namespace kavro_core::shelf

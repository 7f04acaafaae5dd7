// Opening and saving projects: the backup fallback, validation, the conflict check, backups, format copies and
// restore points.
#include "kavro_core/store.h"

#include "store/common.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

namespace kavro_core::store {

namespace {

constexpr std::string_view CUTS_PREFIX = "project.json.cuts-";
constexpr std::string_view DAMAGED_PREFIX = "project.json.damaged-";

std::vector<std::string> names_in(const fs::path& folder, bool& listed) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    listed = !ec;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename().native());
    std::sort(names.begin(), names.end());
    return names;
}

// The refusal of a "project.json" that was not read: too large, no regular file (a FIFO, a device, a folder), one
// Kavro may not read, a loop of links or too long a path.
std::optional<StoreError> not_read(const kavro_os::IoError& e) {
    if (e.code == EFBIG) return errors::invalid(std::string(project_file::TOO_LONG));
    if (auto why = detail::unread_reason(e)) return errors::invalid("This project file can't be opened: " + *why);
    return std::nullopt;
}

}  // namespace

bool is_point_id(std::string_view id) {
    if (id.size() != 24) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        bool ok = i == 4 || i == 7 || i == 13 || i == 16 || i == 19 ? c == '-'
                  : i == 10                                         ? c == 'T'
                  : i == 23                                         ? c == 'Z'
                                                                    : c >= '0' && c <= '9';
        if (!ok) return false;
    }
    return true;
}

std::string point_id(utc::Time t) {
    std::string s = utc::rfc3339_ms(t);
    std::replace(s.begin(), s.end(), ':', '-');
    std::replace(s.begin(), s.end(), '.', '-');
    return s;
}

fsx::Io<void> keep_cuts_copy(const fs::path& folder, const fs::path& path, utc::Time now) {
    fs::path copy = folder / fmt::format("{}{}.bak", CUTS_PREFIX, point_id(now));
    if (auto c = kavro_os::copy_regular(path, copy); !c) return c;
    bool listed = false;
    std::vector<std::string> copies;
    for (auto& name : names_in(folder, listed)) {
        if (name.starts_with(CUTS_PREFIX) && name.size() >= 18 && name.ends_with(".bak")) copies.push_back(name);
    }
    for (std::size_t i = 0; i + MAX_CUTS_COPIES < copies.size(); ++i) {
        std::error_code ec;
        fs::remove(folder / copies[i], ec);
    }
    return {};
}

fsx::Io<void> keep_damaged_copy(const fs::path& folder, const fs::path& path, utc::Time now) {
    bool listed = false;
    std::string newest;
    for (auto& name : names_in(folder, listed)) {
        if (name.starts_with(DAMAGED_PREFIX) && name.ends_with(".bak")) newest = name;
    }
    // A damaged file opened again before anything was saved is set aside once.
    if (!newest.empty()) {
        auto kept = kavro_os::read_all(folder / newest, project_file::MAX_BYTES);
        auto now_there = kavro_os::read_all(path, project_file::MAX_BYTES);
        if (kept && now_there && *kept == *now_there) return {};
    }
    return kavro_os::copy_regular(path, folder / fmt::format("{}{}.bak", DAMAGED_PREFIX, point_id(now)));
}

fsx::Io<void> keep_pre_version(const fs::path& path, std::string_view label) {
    if (!fsx::mark_of(path)) return {};
    fs::path target = fmt::format("{}.pre-{}.bak", path.native(), label);
    std::error_code ec;
    fs::remove(target, ec);
    if (auto c = kavro_os::copy_regular(path, target); !c) return c;
    fs::remove(fmt::format("{}.bak", path.native()), ec);
    return {};
}

Result<fs::path> Store::existing_folder(std::string_view id) const {
    if (!validate::is_project_id(id)) return tl::make_unexpected(errors::invalid_project());
    fs::path folder = root_ / id;
    if (!fsx::mark_of(folder / "project.json")) return tl::make_unexpected(errors::folder_moved());
    return folder;
}

Result<Opened> Store::open(std::string_view id) {
    if (!validate::is_project_id(id)) return tl::make_unexpected(errors::invalid_project());
    fs::path folder = root_ / id;
    fs::path path = folder / "project.json";
    if (!fsx::mark_of(path)) return tl::make_unexpected(errors::not_found());
    // Opening is where a project is next met after a crash, and it runs off the UI thread.
    sweep_leftovers(folder, fs::file_time_type::clock::now());
    auto bytes = kavro_os::read_all(path, project_file::MAX_BYTES);
    // A text whose tree would take more than its bounds is refused as it is read, and the file left as it is.
    bool too_dense = false;
    std::optional<json::Value> doc;
    if (bytes) {
        auto parsed = project_file::parse(*bytes);
        too_dense = !parsed && parsed.error().too_large;
        if (parsed) doc = std::move(*parsed);
        // The text is done with: freeing it before validation lets the typed project reuse its memory.
        *bytes = std::string();
    }
    const bool had_items = doc && detail::has_items(*doc);
    auto valid = validate::validate(doc ? std::move(*doc) : json::Value(nullptr), validate::Origin::Text);
    if (!valid) {
        auto backup = project_file::read(folder / "project.json.bak");
        auto from_backup =
            backup ? validate::validate(std::move(*backup), validate::Origin::Text) : tl::make_unexpected(CoreError{});
        if (!from_backup) {
            auto refused = bytes ? std::nullopt : not_read(bytes.error());
            if (too_dense) refused = errors::invalid(std::string(project_file::TOO_DENSE));
            return tl::make_unexpected(refused ? *refused : errors::invalid(valid.error().message));
        }
        from_backup->repairs.insert(from_backup->repairs.begin(), validate::Repair::BackupRestored);
        valid = std::move(from_backup);
    }
    if (json::str_of(valid->data(), "id") != id) return tl::make_unexpected(errors::open_id_mismatch());
    // What was repaired is written by the next save, and the save after it replaces the backup: the file as it was
    // is set aside where no save reaches it. Opening goes on without the copy when it can't be made.
    if (!valid->repairs.empty()) (void)keep_damaged_copy(folder, path, now_());
    // The record reads a few keys of the document: it is lent as a value by moving it there and back, where
    // passing the object made a copy of the whole document.
    json::Value lent(valid->take_data());
    remember(id, path, lent, had_items);
    valid->data() = std::move(lent.get_object());
    return std::move(*valid);
}

namespace {

/// The document as it may be saved: valid, of this project, and needing no repair.
Result<validate::Validated> checked_for_save(std::string_view id, const json::Value& document) {
    auto valid = validate::validate(document);
    if (!valid) return tl::make_unexpected(errors::invalid(valid.error().message));
    if (json::str_of(valid->data(), "id") != id) return tl::make_unexpected(errors::save_id_mismatch());
    if (!valid->repairs.empty()) return tl::make_unexpected(errors::not_saved(validate::note(valid->repairs.front())));
    return std::move(*valid);
}

/// "createdAt" as it stands: the record's when the file is unchanged since, else the file's (refusing to write over a
/// file changed since it was last read), else the document's.
Result<std::string> created_at_for_save(const std::optional<Seen>& record, bool unchanged, detail::LazyJson& disk,
                                        const json::Value& document) {
    if (unchanged) return record->created_at;
    if (const auto& on_disk = disk.get(); on_disk && validate::validate(*on_disk)) {
        const json::Object& o = on_disk->get_object();
        auto updated = json::str_of(o, "updatedAt");
        if (record && (!updated || *updated != record->updated_at)) return tl::make_unexpected(errors::conflict());
        return std::string(json::str_of(o, "createdAt").value_or(""));
    }
    if (document.is_object()) return std::string(json::str_of(document.get_object(), "createdAt").value_or(""));
    return std::string();
}

/// The label of the copy kept when the save needs a newer reader than the file on disk: "glyphworks" or "vN".
std::optional<std::string> pre_version_label(const json::Object& data, const std::optional<Seen>& record,
                                             bool unchanged, detail::LazyJson& disk) {
    bool disk_glyphworks = unchanged ? record->glyphworks_required : disk.get() && requires_has(*disk.get());
    if (detail::requires_glyphworks(data) && !disk_glyphworks) return "glyphworks";
    std::uint8_t version = detail::schema_byte(data);
    if (version > 2 && !(unchanged && record->schema_version == version)) {
        std::uint8_t on_disk = disk.get() ? detail::schema_byte(*disk.get()) : 0;
        if (on_disk < version) return fmt::format("v{}", version);
    }
    return std::nullopt;
}

/// Before the write: the copy for older readers when the save needs a newer one, else the backup of the file.
fsx::Io<void> keep_before_write(const fs::path& folder, const fs::path& path, const std::optional<std::string>& label) {
    if (label) return keep_pre_version(path, *label);
    return fsx::link_or_copy(path, folder / "project.json.bak");
}

}  // namespace

Result<void> Store::save(std::string_view id, const json::Value& document) {
    auto folder = existing_folder(id);
    if (!folder) return tl::make_unexpected(folder.error());
    fs::path path = *folder / "project.json";

    // Only the document is written: the typed project is never read here.
    auto valid = checked_for_save(id, document);
    if (!valid) return tl::make_unexpected(valid.error());

    auto record = seen(id);
    auto mark = fsx::mark_of(path);
    bool unchanged = record && record->mark && mark && *record->mark == *mark;
    // The file as it was before this save; read once, and only when the record cannot answer.
    detail::LazyJson disk(path);
    auto created_at = created_at_for_save(record, unchanged, disk, document);
    if (!created_at) return tl::make_unexpected(created_at.error());

    utc::Time now = now_();

    bool disk_had_items = unchanged ? record->had_items : disk.get() && detail::has_items(*disk.get());
    if (!detail::has_items(valid->data()) && disk_had_items) {
        if (auto c = keep_cuts_copy(*folder, path, now); !c) return tl::make_unexpected(errors::save_failed(c.error()));
    }

    maybe_keep_point(id, *folder, path, now);

    const auto label = pre_version_label(valid->data(), record, unchanged, disk);
    if (auto k = keep_before_write(*folder, path, label); !k)
        return tl::make_unexpected(errors::save_failed(k.error()));

    json::Object& data = valid->data();
    json::set(data, "createdAt", json::Value(*created_at));
    json::set(data, "updatedAt", json::Value(utc::rfc3339_ms(now)));
    json::Value written(std::move(data));
    if (auto w = fsx::atomic_write(path, json::to_text(written)); !w) {
        return tl::make_unexpected(errors::save_failed(w.error()));
    }
    remember(id, path, written, std::nullopt);
    return {};
}

void Store::maybe_keep_point(std::string_view id, const fs::path& folder, const fs::path& path, utc::Time now) {
    std::int64_t now_ms = utc::unix_ms(now);
    {
        std::lock_guard lock(points_mutex_);
        auto it = points_.find(std::string(id));
        if (it != points_.end() && now_ms - it->second < POINT_INTERVAL_MS) return;
        points_.insert_or_assign(std::string(id), now_ms);
    }
    if (!fsx::mark_of(path)) return;
    fs::path restore = folder / "restore";
    if (!kavro_os::make_folders(restore)) return;
    std::string pid = point_id(now);
    if (!fsx::link_or_copy(path, restore / (pid + ".json"))) return;
    if (fsx::mark_of(folder / "voiceover.wav") &&
        !fsx::link_or_copy(folder / "voiceover.wav", restore / (pid + ".wav"))) {
        return;
    }
    bool listed = false;
    std::vector<std::string> points;
    for (auto& name : names_in(restore, listed)) {
        if (name.size() == 29 && name.ends_with(".json") && is_point_id(name.substr(0, 24))) points.push_back(name);
    }
    for (std::size_t i = 0; i + MAX_POINTS < points.size(); ++i) {
        std::error_code ec;
        fs::remove(restore / points[i], ec);
        fs::remove(restore / (points[i].substr(0, 24) + ".wav"), ec);
    }
}

}  // namespace kavro_core::store

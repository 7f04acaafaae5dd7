// The store object, its project list and glance, and the records of what it read or wrote.
#include "kavro_core/store.h"

#include "kavro_core/utf8.h"
#include "store/common.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace kavro_core::store {

namespace {

constexpr std::size_t MIN_EMBEDDED = 11;
constexpr std::size_t MAX_EMBEDDED = 273'131;
constexpr std::size_t GLANCE_PICTURES = 8;

/// A "thumbnailUrl" that holds an embedded picture of a sensible size.
std::optional<std::string_view> embedded_picture(const model::Visual& v) {
    auto url = json::str_of(v.extra, "thumbnailUrl");
    if (!url || url->size() < MIN_EMBEDDED || url->size() > MAX_EMBEDDED || !url->starts_with("data:image/")) {
        return std::nullopt;
    }
    return url;
}

std::optional<std::string> thumbnail_of(const model::Project& p, bool own) {
    for (const auto& item : p.items) {
        if (!item.shot().visual) continue;
        auto source = json::str_of(item.shot().visual->extra, "source");
        if (source && *source == "local") continue;
        auto url = json::str_of(item.shot().visual->extra, "thumbnailUrl");
        return url ? std::optional<std::string>(*url) : std::nullopt;
    }
    if (!own) return std::nullopt;
    for (const auto& item : p.items) {
        if (!item.shot().visual) continue;
        if (auto url = embedded_picture(*item.shot().visual)) return std::string(*url);
    }
    return std::nullopt;
}

// The card's preview pictures of a project: the first embedded ones of an own-footage project, in cut order.
std::vector<std::string> pictures_of(const model::Project& project) {
    std::vector<std::string> out;
    if (!kavro_core::model::is_own(project)) return out;
    for (const auto& item : project.items) {
        if (out.size() == GLANCE_PICTURES) break;
        if (!item.shot().visual) continue;
        if (auto url = embedded_picture(*item.shot().visual)) out.emplace_back(*url);
    }
    return out;
}

// Whether `folder` holds an entry named project.json (of any type: what it is, is the reading's business).
bool holds_project_file(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(folder / "project.json", ec)) && !ec;
}

Unlisted unlisted_of(const std::string& folder, std::string_view why) {
    return {folder, fmt::format("The folder \u201c{}\u201d in the projects folder isn\u2019t listed: {}", folder, why)};
}

}  // namespace

Store::Store(fs::path root, utc::Clock now) : root_(std::move(root)), now_(std::move(now)) {}

Summary summary_of(const model::Project& p) {
    Summary s;
    s.id = p.id;
    s.name = p.name;
    s.created_at = p.created_at;
    s.updated_at = p.updated_at;
    s.duration = p.duration;
    s.has_items = !p.items.empty();
    s.own = kavro_core::model::is_own(p);
    s.thumbnail = thumbnail_of(p, s.own);
    if (s.own || s.has_items) {
        // A made video is shown on the editor's home as its own projects are: its shape and its cuts.
        s.frame = p.options.frame ? *p.options.frame : p.options.orientation == "portrait" ? "9:16" : "16:9";
        s.clips = static_cast<std::uint64_t>(
            std::count_if(p.items.begin(), p.items.end(), [](const model::Item& i) { return !model::is_gap(i); }));
    }
    if (s.own) s.frame_original = p.options.frame_original.value_or(false);
    if (p.kind == model::Kind::Lyric) {
        const json::Value* lyric = p.extra.if_contains("lyric");
        const json::Value* video =
            lyric != nullptr && lyric->is_object() ? lyric->get_object().if_contains("video") : nullptr;
        s.lyric_video = video != nullptr && !video->is_null();
    }
    return s;
}

bool requires_has(const json::Value& document) {
    const json::Object* o = document.if_object();
    return o != nullptr && detail::requires_glyphworks(*o);
}

namespace detail {

bool requires_glyphworks(const json::Object& o) {
    const json::Value* req = o.if_contains("requires");
    if (req == nullptr || !req->is_array()) return false;
    for (const auto& v : req->get_array()) {
        if (v.is_string() && v.get_string() == "glyphworks") return true;
    }
    return false;
}

}  // namespace detail

namespace {

// What a folder whose file is not a project file (cut short, written over by another program) is told with.
constexpr std::string_view NOT_A_PROJECT_FILE =
    "its project.json isn\u2019t a project file Kavro can read, and it has no backup that reads. To open it, put "
    "back a copy of its project.json (from a backup of this computer, or the copy you sent), or move the folder out "
    "of the projects folder.";

struct ListedRead {
    std::optional<model::Project> project;
    std::string why;  // why the folder is left out; empty when it is listed or left out without a word
};

// The project of a file that validates and whose id is the folder's name; none otherwise.
std::optional<model::Project> backup_project(const fs::path& path, const std::string& name) {
    auto doc = project_file::read(path);
    if (!doc) return std::nullopt;
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid || json::str_of(valid->data(), "id") != name) return std::nullopt;
    return valid->take_project();
}

/// Reads and checks one project folder's file: it must open as a project whose id is the folder's name. A file that
/// can't be opened is listed by its backup when that one opens, as opening then takes the backup.
ListedRead read_listed_project(const fs::path& path, const std::string& name, bool present) {
    auto bytes = kavro_os::read_all(path, project_file::MAX_BYTES);
    if (!bytes) {
        if (!present) return {std::nullopt, ""};
        if (auto why = detail::unread_reason(bytes.error()))
            return {std::nullopt, fmt::format("its project.json can\u2019t be opened: {}", *why)};
        return {std::nullopt, std::string(NOT_A_PROJECT_FILE)};
    }
    auto doc = project_file::parse(*bytes);
    *bytes = std::string();
    const fs::path backup = path.parent_path() / "project.json.bak";
    if (!doc) {
        if (!present) return {std::nullopt, ""};
        if (auto kept = backup_project(backup, name)) return {std::move(kept), {}};
        return {std::nullopt, std::string(NOT_A_PROJECT_FILE)};
    }
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid) {
        if (auto kept = backup_project(backup, name)) return {std::move(kept), {}};
        std::string_view why = valid.error().message;
        constexpr std::string_view OPENED = "This project file can't be opened: ";
        if (why.starts_with(OPENED)) why.remove_prefix(OPENED.size());
        return {std::nullopt, fmt::format("its project.json can\u2019t be opened: {}", why)};
    }
    if (json::str_of(valid->data(), "id") != name) {
        return {std::nullopt, "the project id in its project.json is not the folder\u2019s name."};
    }
    return {valid->take_project(), {}};
}

}  // namespace

std::vector<Summary> Store::list(std::vector<Unlisted>* unlisted) {
    std::vector<Summary> out;
    if (unlisted != nullptr) unlisted->clear();
    std::error_code ec;
    fs::directory_iterator it(root_, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = kavro_core::utf8::lossy(it->path().filename().native());
        // The type comes from the listing itself where the file system gives it: no extra call per entry.
        std::error_code e;
        if (it->is_symlink(e) || !it->is_directory(e) || e) continue;
        const auto skip = [&](std::string_view why) {
            if (unlisted != nullptr) unlisted->push_back(unlisted_of(name, why));
        };
        if (!validate::is_project_id(name)) {
            // A project copied in under another name (a copy's "(2)", capitals, spaces) is named; other folders,
            // hidden ones and the trash are not projects at all.
            if (unlisted != nullptr && !name.starts_with(".") && holds_project_file(it->path())) {
                skip("a project folder\u2019s name must be its project id (small letters, digits and \u201c-\u201d).");
            }
            continue;
        }
        fs::path path = it->path() / "project.json";
        std::string key = path.native();
        auto mark = fsx::mark_of(path);
        {
            std::lock_guard lock(summaries_mutex_);
            auto cached = summaries_.find(key);
            if (cached != summaries_.end() && mark && cached->second.mark && *cached->second.mark == *mark) {
                out.push_back(cached->second.summary);
                continue;
            }
        }
        const bool present = mark.has_value() || holds_project_file(it->path());
        ListedRead read = read_listed_project(path, name, present);
        if (!read.project) {
            std::lock_guard lock(summaries_mutex_);
            summaries_.erase(key);
        }
        if (!read.why.empty()) skip(read.why);
        if (!read.project) continue;
        const model::Project& project = *read.project;
        Summary s = summary_of(project);
        {
            std::lock_guard lock(summaries_mutex_);
            summaries_.insert_or_assign(key, Listed{mark, s, pictures_of(project)});
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Summary& a, const Summary& b) { return a.updated_at > b.updated_at; });
    return out;
}

std::vector<std::string> Store::glance(std::string_view id) const {
    if (!validate::is_project_id(id)) return {};
    const fs::path path = root_ / id / "project.json";
    if (const auto mark = fsx::mark_of(path)) {
        std::lock_guard lock(summaries_mutex_);
        const auto listed = summaries_.find(path.native());
        if (listed != summaries_.end() && listed->second.mark && *listed->second.mark == *mark) {
            return listed->second.pictures;
        }
    }
    auto doc = project_file::read(path);
    if (!doc) return {};
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid) return {};
    return pictures_of(valid->take_project());
}

void Store::remember(std::string_view id, const fs::path& path, const json::Value& document,
                     std::optional<bool> had_items) {
    static const json::Object none;
    const json::Object& o = document.is_object() ? document.get_object() : none;
    Seen s;
    s.mark = fsx::mark_of(path);
    s.updated_at = std::string(json::str_of(o, "updatedAt").value_or(""));
    s.created_at = std::string(json::str_of(o, "createdAt").value_or(""));
    s.had_items = had_items.value_or(detail::has_items(document));
    s.glyphworks_required = requires_has(document);
    s.schema_version = detail::schema_byte(document);
    std::lock_guard lock(seen_mutex_);
    seen_.insert_or_assign(std::string(id), std::move(s));
}

std::optional<Seen> Store::seen(std::string_view id) const {
    std::lock_guard lock(seen_mutex_);
    auto it = seen_.find(std::string(id));
    if (it == seen_.end()) return std::nullopt;
    return it->second;
}

namespace detail {

std::optional<std::string> unread_reason(const kavro_os::IoError& e) {
    switch (e.code) {
        case EINVAL:
        case EISDIR:
            return "it is not a file.";
        case EACCES:
        case EPERM:
            return "Kavro isn\u2019t allowed to read it.";
        case ELOOP:
            return "it is a link that leads round to itself.";
        case ENAMETOOLONG:
            return "its path is too long for this computer to open.";
        default:
            return std::nullopt;
    }
}

std::uint8_t schema_byte(const json::Value& document) {
    const json::Object* o = document.if_object();
    return o != nullptr ? schema_byte(*o) : 0;
}

std::uint8_t schema_byte(const json::Object& document) {
    const json::Value* v = document.if_contains("schemaVersion");
    if (v == nullptr) return 0;
    if (v->is_uint64()) return static_cast<std::uint8_t>(v->get_uint64() % 256);
    if (v->is_int64()) return v->get_int64() >= 0 ? static_cast<std::uint8_t>(v->get_int64() % 256) : 0;
    if (v->is_double()) {
        double x = v->get_double();
        if (!std::isfinite(x) || x < 0 || std::trunc(x) != x) return 0;
        return static_cast<std::uint8_t>(std::fmod(x, 256.0));
    }
    return 0;
}

bool has_items(const json::Value& document) {
    const json::Object* o = document.if_object();
    return o != nullptr && has_items(*o);
}

bool has_items(const json::Object& document) {
    const json::Value* items = document.if_contains("items");
    return items != nullptr && items->is_array() && !items->get_array().empty();
}

}  // namespace detail

}  // namespace kavro_core::store

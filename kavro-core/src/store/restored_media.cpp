#include "kavro_core/store/restored_media.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/media_views.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_core/project_file.h"
#include "kavro_core/validate.h"
#include "kavro_os/fs.h"

namespace kavro_core::store::restored_media {

namespace {

namespace fs = std::filesystem;

// What a copy keeps for itself: its document and the files made from it.
bool own_to_the_copy(const std::string& name, bool top) {
    if (!top) return false;
    return name == "project.json" || name.starts_with("project.json.") || name == "history" || name == "restore" ||
           name == "exports" || name.starts_with(".");
}

// Links the regular files of `from` that `to` lacks, folder by folder; links and odd entries are passed over.
std::size_t link_missing(const fs::path& from, const fs::path& to, bool top) {
    std::size_t linked = 0;
    std::error_code ec;
    fs::directory_iterator it(from, ec);
    if (ec) return 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().native();
        if (own_to_the_copy(name, top)) continue;
        std::error_code e;
        const auto status = it->symlink_status(e);
        if (e) continue;
        if (fs::is_directory(status)) {
            if (!kavro_os::make_folders(to / name)) continue;
            linked += link_missing(it->path(), to / name, false);
        } else if (fs::is_regular_file(status) && !fs::exists(fs::symlink_status(to / name, e))) {
            if (fsx::link_or_copy(it->path(), to / name)) ++linked;
        }
    }
    return linked;
}

std::string file_name_of(const model::Visual& v) {
    for (const auto path : {model::local_path(v), model::linked_path(v)}) {
        if (path && !path->empty()) return fs::path(std::string(*path)).filename().string();
    }
    return v.id;
}

std::vector<std::string> missing_names(const fs::path& folder) {
    std::vector<std::string> out;
    auto doc = project_file::read(folder / "project.json");
    if (!doc) return out;
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid) return out;
    const model::Project project = valid->take_project();
    const auto layers = overlays::sanitize_overlays(project.extra.if_contains("overlays"), project.duration);
    const auto visuals = media_views::project_media(project.items, media_views::pools(project.extra), layers.overlays);
    const auto missing = media_views::missing_ids(folder, visuals);
    for (const auto& v : visuals) {
        if (!missing.contains(v.id)) continue;
        std::string name = file_name_of(v);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    return out;
}

}  // namespace

Brought bring_in(const fs::path& folder, std::string_view original_id, std::span<const fs::path> places) {
    Brought out;
    std::error_code ec;
    for (const auto& place : places) {
        if (original_id.empty() || original_id.find('/') != std::string_view::npos || original_id == "." ||
            original_id == "..") {
            break;
        }
        const fs::path source = place / std::string(original_id);
        if (!fs::is_directory(fs::symlink_status(source, ec)) || fs::equivalent(source, folder, ec)) continue;
        out.linked += link_missing(source, folder, true);
    }
    out.missing = missing_names(folder);
    return out;
}

std::string restored_words(std::string_view name, bool as_copy, const Brought& brought) {
    std::string words =
        as_copy ? fmt::format("\u201c{}\u201d is back as a copy: a project with its name is already here.", name)
                : fmt::format("\u201c{}\u201d is back on this computer.", name);
    const std::size_t n = brought.missing.size();
    if (n == 0) return words;
    std::string named;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 3); ++i) {
        if (i > 0) named += i + 1 == std::min<std::size_t>(n, 3) && n <= 3 ? " and " : ", ";
        named += brought.missing[i];
    }
    if (n > 3) named += fmt::format(" and {} more", n - 3);
    words += fmt::format(" {} of its files {} on this computer ({}): relink {} in the editor\u2019s media.", n,
                         n == 1 ? "isn\u2019t" : "aren\u2019t", named, n == 1 ? "it" : "them");
    return words;
}

}  // namespace kavro_core::store::restored_media

#include "kavro_core/store/restored_media.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/media_files.h"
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

// The name the restore's sentence gives a file: the file's own name, else the media's name for a stock clip.
std::string file_name_of(const model::Visual& v) {
    for (const auto path : {model::local_path(v), model::linked_path(v)}) {
        if (path && !path->empty()) return fs::path(std::string(*path)).filename().string();
    }
    return media_views::tile_name(v);
}

// Fills in what the restored folder's cuts and layers show without a file here (as the player finds them missing),
// each visual once, and whether the voiceover it plays is there.
void find_missing(const fs::path& folder, Brought& out) {
    auto doc = project_file::read(folder / "project.json");
    if (!doc) return;
    auto valid = validate::validate(std::move(*doc), validate::Origin::Text);
    if (!valid) return;
    const model::Project project = valid->take_project();
    const auto layers = overlays::sanitize_overlays(project.extra.if_contains("overlays"), project.duration);
    // What the video shows: the candidates a script kept but doesn't show are not needed to play it.
    const auto visuals = media_views::project_media(project.items, {}, layers.overlays);
    std::set<std::string, std::less<>> looked;
    for (const auto& v : visuals) {
        // Cuts split from one clip keep one file: it is named once.
        const auto local = model::local_path(v);
        const auto linked = model::linked_path(v);
        const std::string key =
            local || linked ? fmt::format("{}\n{}", local.value_or(""), linked.value_or("")) : "\n\n" + v.id;
        if (!looked.insert(key).second) continue;
        if (!media_files::local_file(folder, v)) out.missing.push_back(file_name_of(v));
    }
    std::error_code ec;
    out.voice_missing = model::plays_voiceover(project.kind) && !project.items.empty() &&
                        !fs::is_regular_file(folder / "voiceover.wav", ec);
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
    find_missing(folder, out);
    return out;
}

std::string restored_words(std::string_view name, bool as_copy, const Brought& brought) {
    std::string words =
        as_copy ? fmt::format("\u201c{}\u201d is back as a copy: the one already here stays as it is.", name)
                : fmt::format("\u201c{}\u201d is back on this computer.", name);
    const std::size_t n = brought.missing.size();
    if (n > 0) {
        // The first three names, each once; the files they don't name are counted.
        std::vector<std::string_view> shown;
        std::size_t covered = 0;
        for (const auto& file : brought.missing) {
            const bool known = std::find(shown.begin(), shown.end(), file) != shown.end();
            if (!known && shown.size() == 3) continue;
            if (!known) shown.push_back(file);
            ++covered;
        }
        std::string named;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i > 0) named += i + 1 == shown.size() && covered == n ? " and " : ", ";
            named += shown[i];
        }
        if (covered < n) named += fmt::format(" and {} more", n - covered);
        words += fmt::format(" {} of its files {} on this computer ({}): relink {} in the editor\u2019s media.", n,
                             n == 1 ? "isn\u2019t" : "aren\u2019t", named, n == 1 ? "it" : "them");
    }
    if (brought.voice_missing) {
        words += n > 0 ? " Its voiceover isn\u2019t here either, so the video plays without it."
                       : " Its voiceover isn\u2019t on this computer, so the video plays without it.";
    }
    return words;
}

}  // namespace kavro_core::store::restored_media

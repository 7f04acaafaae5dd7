#include "kavro_core/restore_voice.h"

#include "kavro_core/history.h"
#include "kavro_core/restore_points.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace kavro_core::restore_points {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view VOICE_SUFFIX = ".wav";

fs::path voiceover_of(const fs::path& project_folder) { return project_folder / "voiceover.wav"; }

// Removes the voiceovers kept with history steps that are no longer listed (the history keeps its newest steps).
void drop_unlisted_voices(const fs::path& project_folder) {
    const auto steps = history::index(project_folder);
    std::vector<fs::path> unlisted;
    std::error_code ec;
    for (fs::directory_iterator it(project_folder / "restore", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file_name = it->path().filename().native();
        if (!file_name.ends_with(VOICE_SUFFIX)) continue;
        const std::string_view name(file_name.data(), file_name.size() - VOICE_SUFFIX.size());
        if (!is_history_step(name)) continue;
        if (std::none_of(steps.begin(), steps.end(), [&](const history::Step& s) { return s.id == name; })) {
            unlisted.push_back(it->path());
        }
    }
    for (const auto& path : unlisted) fs::remove(path, ec);
}

// Puts a link to `kept` in the place of `target` by a rename, so that a reader sees the old file or the new one:
// the voiceover put back is the kept file itself, and every point kept after it links that one file again instead
// of keeping a copy of its own. The temporary file reserves a name of this program's temporary naming beside the
// target and removes whatever is left at it. False when no link could be made (another disk): nothing changed.
bool link_in_place(const fs::path& kept, const fs::path& target) {
    auto reserved = kavro_os::TempFile::create(target);
    if (!reserved) return false;
    const fs::path temp = reserved->path();
    std::error_code ec;
    fs::remove(temp, ec);
    if (ec || !kavro_os::hard_link(kept, temp)) return false;
    fs::rename(temp, target, ec);
    if (ec) return false;
    (void)kavro_os::sync_folder(target.parent_path());
    return true;
}

}  // namespace

std::optional<fs::path> kept_voice(const fs::path& project_folder, std::string_view id) {
    // Both kinds of id are letters, digits and "-": never a path of their own.
    if (!history::is_step_id(id)) return std::nullopt;
    return project_folder / "restore" / fmt::format("{}{}", id, VOICE_SUFFIX);
}

fsx::Io<void> keep_voice(const fs::path& project_folder, std::string_view id) {
    const auto kept = kept_voice(project_folder, id);
    if (!kept || !is_history_step(id)) return tl::make_unexpected(kavro_os::os_error(EINVAL));
    if (!fsx::mark_of(voiceover_of(project_folder))) return {};
    if (auto made = kavro_os::make_folders(kept->parent_path()); !made) return made;
    if (auto linked = fsx::link_or_copy(voiceover_of(project_folder), *kept); !linked) return linked;
    drop_unlisted_voices(project_folder);
    return {};
}

fsx::Io<history::Step> record_with_voice(const fs::path& project_folder, const std::vector<std::string>& labels,
                                         const json::Value& document, utc::Time at) {
    auto step = history::record(project_folder, labels, document, at);
    if (step) (void)keep_voice(project_folder, step->id);
    return step;
}

fsx::Io<void> put_back_voice(const fs::path& project_folder, std::string_view id) {
    const auto kept = kept_voice(project_folder, id);
    if (!kept) return tl::make_unexpected(kavro_os::os_error(EINVAL));
    const auto mark = fsx::mark_of(*kept);
    if (!mark) return {};
    if (mark == fsx::mark_of(voiceover_of(project_folder))) return {};
    if (link_in_place(*kept, voiceover_of(project_folder))) return {};
    auto bytes = kavro_os::read_all(*kept);
    if (!bytes) return tl::make_unexpected(bytes.error());
    return fsx::atomic_write(voiceover_of(project_folder), *bytes);
}

}  // namespace kavro_core::restore_points

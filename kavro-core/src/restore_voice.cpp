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

// What says which voiceover a document plays: its word times and its voiceover's description, both made from the
// voiceover itself (a second voicing of the same script times its words otherwise). None for a document with
// neither, whose voiceover can't be told from another's.
std::optional<json::Value> voice_of(const json::Value& document) {
    const auto* o = document.if_object();
    if (o == nullptr) return std::nullopt;
    const auto* words = o->if_contains("words");
    const auto* sources = o->if_contains("sources");
    const auto* voice =
        sources != nullptr && sources->is_object() ? sources->get_object().if_contains("voiceover") : nullptr;
    const bool timed = words != nullptr && words->is_array() && !words->get_array().empty();
    if (!timed && (voice == nullptr || voice->is_null())) return std::nullopt;
    json::Object out;
    if (timed) out["words"] = *words;
    if (voice != nullptr) out["voiceover"] = *voice;
    return json::Value(std::move(out));
}

// Whether a document is one of a video that plays the folder's voiceover: not own footage, and with a video.
bool plays_voice(const json::Value& document) {
    const auto* o = document.if_object();
    if (o == nullptr) return false;
    if (const auto kind = json::str_of(*o, "kind"); kind && *kind == "own") return false;
    return json::num_of(*o, "duration").value_or(0) > 0;
}

// The kept voiceovers in the project's restore folder, by the id of the point each is kept with.
std::vector<std::pair<std::string, fs::path>> kept_voices(const fs::path& project_folder) {
    std::vector<std::pair<std::string, fs::path>> out;
    std::error_code ec;
    for (fs::directory_iterator it(project_folder / "restore", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file_name = it->path().filename().native();
        if (!file_name.ends_with(VOICE_SUFFIX)) continue;
        std::string id = file_name.substr(0, file_name.size() - VOICE_SUFFIX.size());
        if (history::is_step_id(id)) out.emplace_back(std::move(id), it->path());
    }
    // The newest first, so that of two files of the same voiceover the latest kept is taken.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}

struct Found {
    VoiceBack back = VoiceBack::None;
    std::optional<fs::path> file;  ///< the file to put in place; none: the one in place stays (or goes, `Without`)
};

Found find_voice(const fs::path& project_folder, std::string_view id) {
    const auto own = kept_voice(project_folder, id);
    if (!own) return {};
    if (fsx::mark_of(*own)) return {VoiceBack::Own, *own};
    const auto document = read(project_folder, id);
    if (!document || !plays_voice(*document)) return {};
    const auto voice = voice_of(*document);
    // Only a kept file says which voiceover it is: the one in place may be another video's under this one's
    // document (a restore writes the document first), and whichever is the same voice is kept with the point made
    // before the restore.
    if (voice) {
        for (const auto& [other, file] : kept_voices(project_folder)) {
            if (other == id) continue;
            if (const auto kept = read(project_folder, other); kept && voice_of(*kept) == voice) {
                return {VoiceBack::Same, file};
            }
        }
    }
    return {VoiceBack::Without, std::nullopt};
}

// Puts `kept` in the place of the project's voiceover: nothing when it is that very file, a link when one can be
// made, else a copy written atomically.
fsx::Io<void> put_in_place(const fs::path& project_folder, const fs::path& kept) {
    const fs::path target = voiceover_of(project_folder);
    if (fsx::mark_of(kept) == fsx::mark_of(target)) return {};
    if (link_in_place(kept, target)) return {};
    auto bytes = kavro_os::read_all(kept);
    if (!bytes) return tl::make_unexpected(bytes.error());
    return fsx::atomic_write(target, *bytes);
}

// Takes the voiceover in place away, once a point keeps that very file: nothing is lost, and the point gives it
// back.
fsx::Io<void> take_away(const fs::path& project_folder) {
    const fs::path target = voiceover_of(project_folder);
    const auto mark = fsx::mark_of(target);
    if (!mark) return {};
    const auto voices = kept_voices(project_folder);
    if (std::none_of(voices.begin(), voices.end(), [&](const auto& v) { return fsx::mark_of(v.second) == mark; })) {
        return tl::make_unexpected(
            kavro_os::IoError{0, "the voiceover in place isn\u2019t kept with any restore point, so it stays"});
    }
    std::error_code ec;
    fs::remove(target, ec);
    if (ec) return tl::make_unexpected(kavro_os::os_error(ec));
    (void)kavro_os::sync_folder(project_folder);
    return {};
}

}  // namespace

bool voice_in_place(const fs::path& project_folder) {
    std::error_code ec;
    return fs::is_regular_file(voiceover_of(project_folder), ec);
}

VoiceBack voice_for(const fs::path& project_folder, std::string_view id) { return find_voice(project_folder, id).back; }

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

fsx::Io<VoiceBack> put_back_voice(const fs::path& project_folder, std::string_view id) {
    if (!kept_voice(project_folder, id)) return tl::make_unexpected(kavro_os::os_error(EINVAL));
    const Found found = find_voice(project_folder, id);
    if (found.file) {
        if (auto put = put_in_place(project_folder, *found.file); !put) return tl::make_unexpected(put.error());
    } else if (found.back == VoiceBack::Without) {
        if (auto taken = take_away(project_folder); !taken) return tl::make_unexpected(taken.error());
    }
    return found.back;
}

}  // namespace kavro_core::restore_points

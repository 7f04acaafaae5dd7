/*
 * Copies projects into a dated backup folder and words the outcome for display. backup_folder
 * picks a name not yet in use, back_up creates that folder and exports the projects one by one
 * under names from file_name, and result_line turns the returned Backup into one sentence.
 * Progress leaves back_up through an atomic counter and a stop request enters through an atomic
 * flag, so it can run on another thread than the one that shows them.
 */
#include "kavro_editor/updates/beta.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "kavro_core/transfer.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::updates::beta {
namespace {

namespace fs = std::filesystem;

// Room kept free on the backup's disk beyond the projects themselves.
constexpr std::uint64_t ROOM_TO_SPARE = 50'000'000;

bool beta_bad_char(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
           c == '"' || c == '<' || c == '>' || c == '|';
}

// The text with control characters (C0, DEL and C1) and the characters file names may not hold replaced by "-".
std::string beta_clean(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        // The lead byte gives the length of the UTF-8 sequence. C1 controls take two bytes, so
        // they have to be decoded before the test: C2 85 gives len 2 and c = (2 << 6) | 5 = 0x85,
        // and both bytes become a single "-".
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        // Keeps name[i + 1] inside the text when a sequence is cut off at the end.
        if (i + len > name.size()) len = 1;
        char32_t c = b;
        if (len == 2) c = ((b & 0x1F) << 6) | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
        if (len > 2) c = 0x100;  // none of the replaced characters is this long
        if (beta_bad_char(c)) {
            out += '-';
        } else {
            out.append(name.substr(i, len));
        }
        i += len;
    }
    return out;
}

// Folds only A to Z; all other bytes have to match exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (::localtime_r(&now, &tm) == nullptr) return "1970-01-01";
    char text[16];
    (void)std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

}  // namespace

// Records the returned name in used, so one vector has to serve all files of a folder. Outer
// blanks go first, then outer dots: "..a/b. " becomes "a-b.kavro". The comparison ignores case
// because some disks treat "Song" and "song" as one file: after "Song.kavro", the name "song"
// gives "song (2).kavro".
std::string file_name(std::string_view name, std::vector<std::string>& used) {
    std::string stem = beta_clean(name);
    const auto first = stem.find_first_not_of(" \t\r\n\f\v");
    stem = first == std::string::npos ? std::string{}
                                      : stem.substr(first, stem.find_last_not_of(" \t\r\n\f\v") + 1 - first);
    while (!stem.empty() && stem.front() == '.') stem.erase(stem.begin());
    while (!stem.empty() && stem.back() == '.') stem.pop_back();
    if (stem.empty()) stem = "Project";
    std::string candidate = stem + ".kavro";
    // Holds candidate by reference, so each pass of the loop below tests the newest name.
    const auto taken = [&] {
        return std::any_of(used.begin(), used.end(),
                           [&](const std::string& u) { return same_ignoring_case(u, candidate); });
    };
    for (int n = 2; taken(); ++n) candidate = fmt::format("{} ({}).kavro", stem, n);
    used.push_back(candidate);
    return candidate;
}

// Only picks the path; back_up creates the folder. A second backup under the same date gets "
// (2)", so it doesn't mix with the first.
fs::path backup_folder(const fs::path& base, std::string_view date) {
    const std::string name = fmt::format("Kavro backup {}", date);
    fs::path candidate = base / name;
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) || ec; ++n) {
        ec.clear();
        candidate = base / fmt::format("{} ({})", name, n);
    }
    return candidate;
}

// Empty when HOME is unset or empty, and the home folder itself when it has no Desktop directory.
fs::path desktop() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    const fs::path desk = fs::path(home) / "Desktop";
    std::error_code ec;
    return fs::is_directory(desk, ec) ? desk : fs::path(home);
}

// Works on the text of the path alone, without reading the disk. With HOME=/Users/me,
// "/Users/me/Desktop/Songs" shows as "Desktop › Songs". The home folder itself gives "." and a
// path outside it starts with "..", so both are shown in full.
std::string shown_path(const fs::path& path) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        const fs::path base = fs::path(home).lexically_normal();
        const fs::path rel = path.lexically_normal().lexically_relative(base);
        if (!rel.empty() && rel != "." && *rel.begin() != "..") {
            std::string out;
            for (const auto& part : rel) {
                if (part.empty() || part == ".") continue;
                if (!out.empty()) out += " \u203A ";
                out += part.string();
            }
            if (!out.empty()) return out;
        }
    }
    return path.string();
}

// Megabytes are decimal and round up, so a single byte shows as "1 MB" rather than "0 MB"; from
// 1'000'000'000 bytes on the text is "1.0 GB".
std::string size_text(std::uint64_t bytes) {
    if (bytes <= 999'999'999) return fmt::format("{} MB", (bytes + 999'999) / 1'000'000);
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / 1e9);
}

std::string result_line(const Backup& b) {
    const std::string where = shown_path(b.folder);
    const std::string saved = editor::actions::plural(b.saved, "{count} project saved", "{count} projects saved");
    if (b.stopped) return fmt::format("Stopped \u2014 {} in {}", saved, where);
    if (!b.failed.empty()) return fmt::format("{} in {}. Not saved: {}.", saved, where, fmt::join(b.failed, ", "));
    return fmt::format("{} in {}", saved, where);
}

// No value means there is room: projects of 200 MB pass from 250 MB free on.
std::optional<std::string> room_error(std::uint64_t need, std::uint64_t free) {
    if (free >= need + ROOM_TO_SPARE) return std::nullopt;
    return fmt::format("There isn\u2019t enough room there: the projects need {}, {} is free. Choose another place.",
                       size_text(need), size_text(free));
}

Backup back_up(const Projects& projects, const fs::path& folder, std::atomic<std::size_t>& done,
               const std::atomic<bool>& stop) {
    Backup out;
    out.folder = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        out.failed.push_back(fmt::format("the folder couldn\u2019t be made: {}", ec ? ec.message() : "not a folder"));
        return out;
    }
    std::vector<std::string> used;
    for (const auto& [project, name] : projects) {
        // Read only between projects, so an export already under way is finished and counted
        // first.
        if (stop.load()) {
            out.stopped = true;
            break;
        }
        const fs::path target = folder / file_name(name, used);
        if (kavro_core::transfer::export_project(project, target)) {
            ++out.saved;
        } else {
            // A failed export may leave part of a file behind, which would look like a saved
            // project. The removal has its own error code, and its outcome is ignored.
            std::error_code gone;
            fs::remove(target, gone);
            out.failed.push_back(name);
        }
        // Counts failures too, so a run that isn't stopped ends at the number of projects.
        done.fetch_add(1);
    }
    return out;
}

std::string backup_date() { return today(); }

}  // namespace kavro_editor::updates::beta

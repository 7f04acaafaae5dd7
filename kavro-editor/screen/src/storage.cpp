#include "kavro_editor/storage.h"

#include <fmt/format.h>

#include <string_view>

#include <cmath>

#include <array>

#include <algorithm>
#include <set>

#include "kavro_core/library.h"
#include "kavro_core/utf8.h"
#include "kavro_net/library_items.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"

namespace kavro_editor::storage {

namespace fs = std::filesystem;

namespace {
// The Unix epoch on the file clock: the time of a file whose time cannot be read, and the earliest cut-off.
fs::file_time_type unix_epoch() { return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point{}); }
}  // namespace

std::string size_words(std::uint64_t bytes) {
    // Decimal units, as the system's own file manager and disk tools count them: the free space reads the same
    // on the home screen and in the settings.
    if (bytes < 610) {
        return fmt::format("{} B", bytes);
    }
    static constexpr std::array<std::string_view, 4> UNITS = {"KB", "MB", "GB", "TB"};
    double x = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (x >= 999.5 && unit + 1 < UNITS.size()) {
        x /= 1000.0;
        ++unit;
    }
    if (x < 9.95) {
        return fmt::format("{:.1f} {}", x, UNITS[unit]);
    }
    return fmt::format("{} {}", static_cast<std::int64_t>(std::round(x)), UNITS[unit]);
}

std::optional<std::filesystem::path> chosen_root(const std::filesystem::path& data) {
    const auto text = kavro_os::folders::read_text(data / ROOT_FILE);
    if (!text) {
        return std::nullopt;
    }
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    const auto first = text->find_first_not_of(SPACE);
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = text->find_last_not_of(SPACE);
    std::filesystem::path root = text->substr(first, last - first + 1);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        return std::nullopt;
    }
    return root;
}

tl::expected<void, EditorError> choose_root(const fs::path& data, const fs::path& folder) {
    if (auto made = kavro_os::make_folders(data); !made) {
        return tl::make_unexpected(EditorError{made.error().text});
    }
    if (auto written = kavro_os::atomic_write(data / ROOT_FILE, kavro_core::utf8::lossy(folder.native())); !written) {
        return tl::make_unexpected(EditorError{written.error().text});
    }
    return {};
}

std::vector<FileEntry> files(const fs::path& folder) {
    std::vector<FileEntry> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        return out;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            ec.clear();
            continue;
        }
        std::error_code entry_ec;
        // The entry itself, never what a link points at: links are skipped and never walked into.
        const auto status = it->symlink_status(entry_ec);
        if (entry_ec || !fs::is_regular_file(status)) {
            continue;
        }
        FileEntry e;
        e.path = it->path();
        const auto bytes = it->file_size(entry_ec);
        e.bytes = entry_ec ? 0 : bytes;
        std::error_code time_ec;
        const auto modified = it->last_write_time(time_ec);
        e.modified = time_ec ? unix_epoch() : modified;
        out.push_back(std::move(e));
    }
    return out;
}

std::uint64_t clean_cache(const fs::path& cache, std::uint32_t max_days, std::uint32_t limit_gb,
                          fs::file_time_type now) {
    std::vector<FileEntry> list = files(cache);
    std::uint64_t freed = 0;
    const auto remove = [&](const FileEntry& e) {
        std::error_code ec;
        if (!fs::remove(e.path, ec) || ec) {
            return false;
        }
        freed += e.bytes;
        return true;
    };
    if (max_days != 0) {
        const auto age = std::chrono::duration_cast<fs::file_time_type::duration>(
            std::chrono::seconds(std::int64_t{max_days} * 86'400));
        const auto cutoff = now - unix_epoch() > age ? now - age : unix_epoch();
        std::erase_if(list, [&](const FileEntry& e) { return e.modified < cutoff && remove(e); });
    }
    std::uint64_t total = 0;
    for (const auto& e : list) {
        total += e.bytes;
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const FileEntry& a, const FileEntry& b) { return a.modified < b.modified; });
    const std::uint64_t limit = std::uint64_t{limit_gb} << 30;
    for (const auto& e : list) {
        if (total <= limit) {
            break;
        }
        if (remove(e)) {
            total -= e.bytes;
        }
    }
    return freed;
}

std::uint64_t clear_cache(const fs::path& cache) {
    const std::uint64_t total = kavro_os::folder_bytes(cache);
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    for (const auto& entry : entries) {
        std::error_code remove_ec;
        // remove_all removes a link as itself and a folder with everything in it.
        fs::remove_all(entry, remove_ec);
    }
    return total;
}

namespace {

// The smooth-playback copies of every project: "proxy-{}.mp4" in the project's `cache` folder (a copy still being
// written ends in ".part.mp4").
std::vector<FileEntry> copies_of(const fs::path& projects) {
    std::vector<FileEntry> out;
    std::error_code ec;
    for (fs::directory_iterator it(projects, ec), end; !ec && it != end; it.increment(ec)) {
        for (auto& e : files(it->path() / "cache")) {
            const std::string name = e.path.filename().string();
            if (name.starts_with("proxy-") && name.ends_with(".mp4") && !name.ends_with(".part.mp4")) {
                out.push_back(std::move(e));
            }
        }
    }
    return out;
}

}  // namespace

std::vector<FileEntry> library_downloads(const fs::path& library) {
    // The files of a filled item are "{id}@{version}.json" and ".file" in its kind's folder.
    std::set<fs::path> filled;
    kavro_net::library::KeptLibrary kept(library);
    for (const auto& row : kept.index()) {
        if (!kavro_net::library::filled_unasked(row)) continue;
        for (const char* ext : {"json", "file"}) {
            filled.insert(kavro_net::library::KeptLibrary::item_file(library, row.kind, row.id, row.version, ext));
        }
    }
    std::vector<FileEntry> out;
    for (const std::string_view kind : kavro_core::library::KINDS) {
        for (auto& e : files(library / kind)) {
            if (!filled.contains(e.path)) out.push_back(std::move(e));
        }
    }
    return out;
}

std::uint64_t library_downloads_bytes(const fs::path& library) {
    std::uint64_t bytes = 0;
    for (const auto& e : library_downloads(library)) bytes += e.bytes;
    return bytes;
}

std::error_code remove_library_downloads(const fs::path& library) {
    std::error_code first;
    for (const auto& e : library_downloads(library)) {
        std::error_code ec;
        fs::remove(e.path, ec);
        if (ec && !first) first = ec;
    }
    return first;
}

Usage usage(const fs::path& projects, const fs::path& data) {
    Usage u;
    // A file kept under several names (a backup or a restore point linked to the file) takes its room once.
    u.projects = kavro_os::folder_bytes(projects);
    u.cache = kavro_os::folder_bytes(data / "cache");
    u.library = kavro_os::folder_bytes(data / "library");
    u.library_downloads = library_downloads_bytes(data / "library");
    if (const auto disk = kavro_os::disk_space(data)) {
        u.free = disk->free;
    }
    for (const auto& e : copies_of(projects)) {
        u.copies += e.bytes;
    }
    return u;
}

std::uint64_t delete_copies(const fs::path& projects) {
    std::uint64_t freed = 0;
    for (const auto& e : copies_of(projects)) {
        std::error_code ec;
        if (fs::remove(e.path, ec) && !ec) {
            freed += e.bytes;
        }
    }
    return freed;
}

std::string downloads_removed(std::uint64_t before, std::uint64_t after) {
    if (after == 0) {
        return fmt::format("Downloaded library removed \u2014 {} freed; items download again when used",
                           size_words(before));
    }
    if (before <= after) {
        return fmt::format(
            "Library removed \u2014 the starter library ({}) is back, so no room was freed; items "
            "download again when used",
            size_words(after));
    }
    return fmt::format(
        "Downloaded library removed \u2014 {} freed; the starter library ({}) is back, and items "
        "download again when used",
        size_words(before - after), size_words(after));
}

std::string usage_words(const Usage& u) {
    return fmt::format("Projects {} \u00B7 Cache {} \u00B7 Library {} \u00B7 {} free", size_words(u.projects),
                       size_words(u.cache), size_words(u.library), size_words(u.free));
}

}  // namespace kavro_editor::storage

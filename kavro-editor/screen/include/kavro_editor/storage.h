#pragma once
// Storage services: the user's chosen projects folder, the cache folder kept within an age and a size limit or
// emptied on request, how much room the program uses, and the words for byte counts. Everything works on plain
// files; failures are skipped or returned to the caller, never thrown.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/error.h"

namespace kavro_editor::storage {

/// Byte counts in units of 1,024: "0 KB", whole KB (at least 1), whole MB, GB with one decimal.
[[nodiscard]] std::string size_words(std::uint64_t bytes);

/// The data folder's file naming the chosen projects folder.
inline constexpr std::string_view ROOT_FILE = "projects-root.txt";

/// The projects folder recorded in the data folder's `projects-root.txt`: the file's text with surrounding white
/// space removed, only when it names an existing folder; none otherwise (missing or unreadable file included).
[[nodiscard]] std::optional<std::filesystem::path> chosen_root(const std::filesystem::path& data);

/// Records `folder` as the chosen projects folder: makes the data folder and writes the path (invalid UTF-8
/// replaced) as the whole of `projects-root.txt`. The error's sentence when that failed.
[[nodiscard]] tl::expected<void, EditorError> choose_root(const std::filesystem::path& data,
                                                          const std::filesystem::path& folder);

/// One regular file: where it is, its size and when it was last changed (the epoch when that cannot be read).
struct FileEntry {
    std::filesystem::path path;
    std::uint64_t bytes = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileEntry&) const = default;
};

/// Every regular file below `folder`, at any depth, in walk order. Links are neither followed nor listed, special
/// files are skipped, unreadable folders and entries are passed over.
[[nodiscard]] std::vector<FileEntry> files(const std::filesystem::path& folder);

/// Keeps the cache folder within limits: with `max_days` above 0, deletes every file changed before now minus
/// that many days; then deletes the oldest files while the rest exceed `limit_gb` × 2^30 bytes. Folders stay; a
/// file that cannot be deleted is passed over. Returns the bytes deleted. Any thread.
std::uint64_t clean_cache(const std::filesystem::path& cache, std::uint32_t max_days, std::uint32_t limit_gb,
                          std::filesystem::file_time_type now);

/// Empties the cache folder (every entry directly inside it, a folder with its contents, a link as itself) and
/// returns the bytes its files held before. The folder itself stays. Any thread.
std::uint64_t clear_cache(const std::filesystem::path& cache);

/// Deletes the smooth-playback copies of every project under `projects` ("proxy-{}.mp4" in a project's `cache`
/// folder) and returns the bytes of those deleted; a copy that cannot be deleted stays and is not counted.
std::uint64_t delete_copies(const std::filesystem::path& projects);

/// What "Remove downloads" asks, with the size of the library's items (`library_items_bytes`): they all go, and the
/// starter library, which is part of that size, comes back at once.
inline constexpr std::string_view REMOVE_DOWNLOADS_ASKED =
    "The library\u2019s {} are deleted from this computer: the transitions, effects, fonts and more you downloaded, "
    "and the starter library, which comes back at once. Removed items download again the next time you use them.";
/// What removing the library's downloads did, from the size of its items before and after (the starter library put
/// back): the room freed, and what came back.
[[nodiscard]] std::string downloads_removed(std::uint64_t before, std::uint64_t after);

/// How much room the program uses, in bytes.
struct Usage {
    std::uint64_t projects = 0;  ///< every file under the projects root
    std::uint64_t cache = 0;     ///< the data folder's `cache`
    std::uint64_t library = 0;   ///< the data folder's `library`
    /// What "Remove downloads" deletes of the library (`library_downloads`).
    std::uint64_t library_downloads = 0;
    std::uint64_t free = 0;    ///< free space on the disk of the data folder; 0 when unknown
    std::uint64_t copies = 0;  ///< the smooth-playback copies kept in the projects
    bool operator==(const Usage&) const = default;
};
/// The files "Remove downloads" deletes of the library folder `library`: every file in its kinds' folders except
/// those of the items the library service keeps by itself (`filled_unasked` rows of its index), which it would
/// fetch again at once; the catalog's index and pictures beside them stay too.
[[nodiscard]] std::vector<FileEntry> library_downloads(const std::filesystem::path& library);
/// The bytes of `library_downloads`.
[[nodiscard]] std::uint64_t library_downloads_bytes(const std::filesystem::path& library);
/// Deletes `library_downloads`; the first error met (none: all gone).
[[nodiscard]] std::error_code remove_library_downloads(const std::filesystem::path& library);
/// Measures `Usage` (reads metadata only; slow on a large folder: call it on a job).
[[nodiscard]] Usage usage(const std::filesystem::path& projects, const std::filesystem::path& data);
/// "Projects {} · Cache {} · Library {} · {} free" in `size_words`.
[[nodiscard]] std::string usage_words(const Usage& usage);

}  // namespace kavro_editor::storage

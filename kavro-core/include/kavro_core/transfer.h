// The project package: a whole project as one ZIP file (".kavro") and back. Import checks every entry before it
// writes it, writes only inside a hidden working folder of the projects root, and moves that folder into place
// in one rename once the whole project is there; any failure removes it.
#pragma once

#include "kavro_core/store/errors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::transfer {

namespace fs = std::filesystem;
using store::Result;

/// A package written by `export_project`.
struct Packed {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;  ///< total size of the packed files
    bool operator==(const Packed&) const = default;
};

/// A project made from a package.
struct Imported {
    std::string id;           ///< also its folder name under the root
    std::string name;         ///< as found in the package
    bool id_changed = false;  ///< the package's own id could not be used
    bool operator==(const Imported&) const = default;
};

/// One file to pack.
struct Entry {
    fs::path path;
    std::string name;  ///< its name in the package
    std::uint64_t size = 0;
    bool operator==(const Entry&) const = default;
};

/// Most entries a package may hold.
inline constexpr std::uint64_t MAX_ENTRIES = 50'000;
/// Most declared uncompressed bytes a package may hold (40 GiB).
inline constexpr std::uint64_t MAX_EXPANDED_BYTES = 42'949'672'960;
/// Expanded bytes above this must stay within `MAX_RATIO` times the package's own size.
inline constexpr std::uint64_t RATIO_FLOOR_BYTES = 64ULL << 20;
/// Most expanded bytes per byte of package, past `RATIO_FLOOR_BYTES` (a deflate stream of one repeated byte
/// reaches about 1,000; real projects are far below 100).
inline constexpr std::uint64_t MAX_RATIO = 200;

/// Writes the project folder's package to `destination`, replaced whole through a temporary file beside it. First
/// removes the temporary files that killed writes left in the destination's folder (`kavro_os::sweep_temp_files`).
[[nodiscard]] Result<Packed> export_project(const fs::path& project_folder, const fs::path& destination);

/// Unpacks a package into a new project folder under `root`, all or nothing.
[[nodiscard]] Result<Imported> import_project(const fs::path& package, const fs::path& root);

/// The names a package may hold: "project.json", "voiceover.wav", or up to 4 segments (3 for a folder entry)
/// under media, cache, chats or narration, each 1 to 151 ASCII letters, digits, ".", "_" or "-" starting with
/// a letter or digit, none "." or "..".
[[nodiscard]] bool is_safe_entry(std::string_view name);

/// Appends every safe regular file below `folder` (sorted by name; links, proxies and temporary files of writes
/// under way or killed left out) as "{prefix}/{name}".
void walk(const fs::path& folder, std::string_view prefix, std::vector<Entry>& list);

/// Twelve random characters from a–z and 0–9 for a new chat id.
[[nodiscard]] std::string fresh_chat_id();

}  // namespace kavro_core::transfer

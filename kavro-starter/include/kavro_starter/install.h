// The starter library the program ships with (our own items, written by the build in the library folder's format)
// and its installation into the data folder's library: on first start, and again after the library's downloads
// were deleted, without ever replacing an item the library already has.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "kavro_core/library.h"

namespace kavro_starter {

/// The starter library of the installed program: "starter-library" beside the executable, else the installed
/// "share/kavro/starter-library"; none when neither is a folder.
[[nodiscard]] std::optional<std::filesystem::path> starter_folder();

/// What an installation did.
struct Installed {
    std::size_t added = 0;  ///< items written into the library
    std::size_t kept = 0;   ///< items left out because the library has them already
    bool operator==(const Installed&) const = default;
};

/// Writes each item of the starter library `starter` into the library folder `library` (its item file and payload
/// under the kind's folder, each by an atomic write) unless the library already holds an item of the same kind and
/// key, be it downloaded, made by the user or a newer version; an older starter item of the key gives way to a newer
/// one. Each item that cannot be written is said once to `problems`, and the others go on. Reads and writes files:
/// call it off the interface thread.
[[nodiscard]] Installed install(const std::filesystem::path& starter, const std::filesystem::path& library,
                                const kavro_core::library::Problems& problems = {});

}  // namespace kavro_starter

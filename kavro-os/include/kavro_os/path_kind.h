// What a path someone gave names: a file to read, or which other thing it is (nothing, a folder, a pipe or a
// device, a link to one, a loop of links, too long a name, something this process may not read), told from the file
// system's records so that nothing that can block or answer for ever (a FIFO, a device) is ever opened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "kavro_os/fs.h"

namespace kavro_os {

/// What a given path names.
enum class PathKind {
    File,           ///< a regular file this process can read (links followed)
    Empty,          ///< the empty path, which names nothing
    Missing,        ///< nothing at the path (a link to nothing, a path with a NUL byte too)
    Folder,         ///< a folder (links followed)
    Special,        ///< a FIFO, a socket or a device itself
    LinkToSpecial,  ///< a link (or links in a row) ending at a FIFO, a socket or a device
    LinkLoop,       ///< links that lead round to themselves, or more in a row than the system follows
    LongName,       ///< a name, or a whole path, longer than the system opens
    Unreadable,     ///< something this process may not read, or on a way it may not search
};

/// Which file a path leads to, links resolved: the same file under two names (a link, a hard link, "a/../a") has
/// one `SameFile`; two files never share one while both exist.
struct SameFile {
    std::uint64_t device = 0;
    Identity identity;
    bool operator==(const SameFile&) const = default;
};

/// What `path_kind` found: the kind, and for a file which file it is.
struct GivenPath {
    PathKind kind = PathKind::Missing;
    /// Set for `PathKind::File` only.
    std::optional<SameFile> file;
    bool operator==(const GivenPath&) const = default;
};

/// What `path` names. A regular file is opened for reading to prove it can be read (and closed again); nothing
/// else is opened. Never blocks on what the path names.
[[nodiscard]] GivenPath path_kind(const fs::path& path);

}  // namespace kavro_os

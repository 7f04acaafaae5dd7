// The file operations every writer of the program's documents goes through: the atomic write, random hex
// names, folder sizes, backup copies by hard link, file marks and the tolerant JSON reader. No state.
#pragma once

#include "kavro_core/json.h"

#include <kavro_os/fs.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::fsx {

namespace fs = std::filesystem;

using kavro_os::Io;
using kavro_os::IoError;

/// A cheap identity of one file (links followed): equal marks mean an unchanged file. A file replaced by
/// rename gets a new inode, so every `atomic_write` changes the mark.
using FileMark = kavro_os::Identity;

/// Replaces `target` with `bytes` through a temporary file beside it; a reader sees the old or the new file,
/// never a mix, and a failure leaves the old file. Missing folders are made.
[[nodiscard]] Io<void> atomic_write(const fs::path& target, std::string_view bytes);

/// 2·n lowercase hex digits of cryptographically strong random bytes.
[[nodiscard]] std::string random_hex(std::size_t n);

/// The lower-case hexadecimal SHA-256 of `bytes` (64 digits); none when the digest could not be made.
[[nodiscard]] std::optional<std::string> sha256_hex(std::string_view bytes);

/// Total size of the regular files of a folder tree; links count 0; never fails (0 when unreadable).
[[nodiscard]] std::uint64_t folder_bytes(const fs::path& folder);

/// Removes `to`, then makes it a hard link to `from`, else a copy of it. The link stays a faithful copy
/// because documents are only ever replaced by rename.
[[nodiscard]] Io<void> link_or_copy(const fs::path& from, const fs::path& to);

/// The mark of a file; none when it cannot be examined.
[[nodiscard]] std::optional<FileMark> mark_of(const fs::path& path);

/// The whole file parsed as one JSON document (key order kept); none on any read or parse failure.
[[nodiscard]] std::optional<json::Value> read_json(const fs::path& path);
/// The same within bounds: a file over the size bound is refused before it is read, and a text whose tree would
/// take more than the memory bound as soon as the parse reaches it.
[[nodiscard]] std::optional<json::Value> read_json(const fs::path& path, const json::Bounds& bounds);

/// The whole file's bytes; none when it cannot be read or holds more than `max_bytes` (a larger file is refused
/// before it is read).
[[nodiscard]] std::optional<std::string> read_file(const fs::path& path,
                                                   std::uint64_t max_bytes = kavro_os::MAX_READ_BYTES);

}  // namespace kavro_core::fsx

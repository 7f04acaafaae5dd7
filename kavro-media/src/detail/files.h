// Bounded file reading and the system's error sentences.
#pragma once

#include "kavro_media/error.h"

#include <kavro_os/fs.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <tl/expected.hpp>
#include <vector>

namespace kavro_media::detail {

/// What was being done with a file when the system refused it.
enum class Access { Read, Write };

/// The one place a system error about a file becomes what a person reads: one sentence that names the file by its
/// name and says what happened and what to do ("“song.wav” is no longer on this computer. …"), never the system's
/// own words or number, under the negated error number, as FFmpeg gives system errors. A write names no file: what
/// is written is the program's own file in a project, which the person never named.
[[nodiscard]] MediaError file_error(const std::filesystem::path& file, int errno_value, Access access);
[[nodiscard]] MediaError io_error(const std::filesystem::path& file, const kavro_os::IoError& e,
                                  Access access = Access::Read);
[[nodiscard]] MediaError io_error(const std::filesystem::path& file, const std::error_code& ec,
                                  Access access = Access::Read);

/// What a path a person gave names when it is no file Kavro can read (gone, a folder, a pipe or a device, a loop of
/// links, too long a path, not allowed), as `file_error` words it; none for a readable regular file. Opens nothing
/// that could block.
[[nodiscard]] std::optional<MediaError> not_a_file(const std::filesystem::path& file);

/// `kavro_os::atomic_write` of bytes.
[[nodiscard]] tl::expected<void, MediaError> write_atomically(const std::filesystem::path& target,
                                                              std::span<const std::uint8_t> bytes);

/// The whole file, when it is a regular file of at most `limit` bytes; `file_error`'s sentences otherwise.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, MediaError> read_bytes(const std::filesystem::path& path,
                                                                             std::uint64_t limit);

}  // namespace kavro_media::detail

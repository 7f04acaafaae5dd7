// Bounded file reading and the system's error sentences.
#pragma once

#include "kavro_media/error.h"

#include <kavro_os/fs.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <tl/expected.hpp>
#include <vector>

namespace kavro_media::detail {

/// A system error as ours: the system's sentence ("No such file or directory (os error 2)") under the negated
/// error number, as FFmpeg gives system errors.
[[nodiscard]] MediaError io_error(const kavro_os::IoError& e);
[[nodiscard]] MediaError io_error(const std::error_code& ec);

/// `kavro_os::atomic_write` of bytes.
[[nodiscard]] tl::expected<void, MediaError> write_atomically(const std::filesystem::path& target,
                                                              std::span<const std::uint8_t> bytes);

/// The whole file, when it is a regular file of at most `limit` bytes; the system's "File too large" sentence above.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, MediaError> read_bytes(const std::filesystem::path& path,
                                                                             std::uint64_t limit);

}  // namespace kavro_media::detail

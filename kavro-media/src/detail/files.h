// Bounded file reading and the system's error sentences.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <tl/expected.hpp>
#include <vector>

namespace kavro_media::detail {

/// The system's sentence for an error: "No such file or directory (os error 2)".
[[nodiscard]] std::string io_text(const std::error_code& ec);

/// `kavro_os::atomic_write` of bytes, with the system's sentence as the error.
[[nodiscard]] tl::expected<void, std::string> write_atomically(const std::filesystem::path& target,
                                                               std::span<const std::uint8_t> bytes);

/// The whole file; the system's sentence when it cannot be read, a "File too large" sentence above `limit` bytes.
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::string> read_bytes(const std::filesystem::path& path,
                                                                              std::uint64_t limit);

}  // namespace kavro_media::detail

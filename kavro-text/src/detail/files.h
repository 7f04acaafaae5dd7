// Reading files that other programs or people may have put there: regular files only, never past a size bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kavro_text::detail {

/// The whole file, when it is a regular file (links followed) of at most `max_bytes`; none otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path,
                                                                    std::size_t max_bytes);

/// Largest font file read from anywhere: well above any real font, far below what would hurt.
inline constexpr std::size_t MAX_FONT_FILE = 64u << 20;

}  // namespace kavro_text::detail

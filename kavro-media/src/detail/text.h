// Small text helpers over file names: extensions and stems.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_media::detail {

/// The last path component when it is a plain file name (not empty, "." or "..").
[[nodiscard]] std::optional<std::string> file_name_of(const std::filesystem::path& path);

/// The text after the last "." of the file name; none without a dot or when the only dot comes first
/// (".profile"); empty for a name ending in a dot. Raw bytes.
[[nodiscard]] std::optional<std::string> extension_of(const std::filesystem::path& path);

/// The file name before its last dot; a name without a dot, or whose only dot comes first, is its own stem.
[[nodiscard]] std::optional<std::string> stem_of(const std::filesystem::path& path);

[[nodiscard]] std::string ascii_lower(std::string_view s);

}  // namespace kavro_media::detail

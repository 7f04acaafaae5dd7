#pragma once
// Byte-count words and the user's chosen projects folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_editor::storage {

/// Byte counts in units of 1,024: "0 KB", whole KB (at least 1), whole MB, GB with one decimal.
[[nodiscard]] std::string size_words(std::uint64_t bytes);

/// The projects folder recorded in the data folder's `projects-root.txt`: the file's text with surrounding white
/// space removed, only when it names an existing folder; none otherwise (missing or unreadable file included).
[[nodiscard]] std::optional<std::filesystem::path> chosen_root(const std::filesystem::path& data);

}  // namespace kavro_editor::storage

#pragma once
// Files of the content library's folder as its items name them: a file an item names is taken only when it stays
// inside the folder and is a regular file there, and an item's preview picture has one fixed name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "kavro_core/json.h"

namespace kavro_editor::editor::library_files {

/// The file `name` inside `folder`: a plain relative name with no "..", not a link, a regular file there; none
/// otherwise.
[[nodiscard]] std::optional<std::filesystem::path> file_inside(const std::filesystem::path& folder,
                                                               std::string_view name);
/// The preview picture of item `id` at `version`: "previews/{id}@{version}.webp" in `folder` when it is a regular
/// file; none for an empty id, an id holding "/" or "..", or a missing picture.
[[nodiscard]] std::optional<std::filesystem::path> preview_of(const std::filesystem::path& folder, std::string_view id,
                                                              std::uint64_t version);

/// The file an item's payload names when the payload is a data file that is shown: an object with "engine" "data",
/// a "file" text and "shown" not false; none otherwise.
[[nodiscard]] std::optional<std::string_view> shown_data_file(const kavro_core::json::Value& payload);

/// Whether every word of `search` (split at white space) occurs in `text`, ignoring ASCII case; true for no word.
[[nodiscard]] bool words_match(std::string_view text, std::string_view search);

}  // namespace kavro_editor::editor::library_files

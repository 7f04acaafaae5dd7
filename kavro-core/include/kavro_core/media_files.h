// Media files that a project links from outside its folder: visuals that carry a "linkedPath".
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kavro_core::media_files {

/// Appends every visual object with a "linkedPath" key, in document order: the "visual" of each entry of
/// "items" and "overlays", each entry of "bin" that has one, and the same inside the "data" of every entry of
/// "timelines", recursively. Never fails.
void linked_visuals_mut(json::Value& project, std::vector<json::Object*>& out);

/// The visual's "linkedPath" when it is absolute, has a picture or video extension (jpg, jpeg, png, webp,
/// mp4, mov, m4v, webm; any case) and names an existing regular file; none otherwise.
[[nodiscard]] std::optional<std::filesystem::path> linked_file(const model::Visual& visual);

}  // namespace kavro_core::media_files

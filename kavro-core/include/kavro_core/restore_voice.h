// The voiceover kept with a restore point, so that restoring the point gives the sound it had. The store keeps
// the voiceover in place beside each copy it keeps before a save ("restore/{point id}.wav"), and a restore keeps
// it beside the version it records first ("restore/{step id}.wav"). Free functions over one project folder; the
// project's voiceover is only ever replaced by the atomic write, never removed.
#pragma once

#include "kavro_core/fsx.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kavro_core::restore_points {

/// Where the voiceover kept with point `id` is (there or not); none for an id that names no point.
[[nodiscard]] std::optional<std::filesystem::path> kept_voice(const std::filesystem::path& project_folder,
                                                              std::string_view id);

/// Keeps the project's voiceover with history step `id` (a link to it, else a copy); nothing when the project has
/// none. The voiceovers kept with steps the history no longer lists are removed.
[[nodiscard]] fsx::Io<void> keep_voice(const std::filesystem::path& project_folder, std::string_view id);

/// Writes the voiceover kept with point `id` back as the project's voiceover, replacing the one in place
/// atomically. Nothing when the point kept none (the voiceover in place stays as it is) or when the one in place is
/// that very file.
[[nodiscard]] fsx::Io<void> put_back_voice(const std::filesystem::path& project_folder, std::string_view id);

}  // namespace kavro_core::restore_points

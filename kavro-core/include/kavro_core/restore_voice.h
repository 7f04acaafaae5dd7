// The voiceover kept with a restore point, so that restoring the point gives the sound it had. The store keeps
// the voiceover in place beside each copy it keeps before a save ("restore/{point id}.wav"), and the history beside
// every version it records ("restore/{step id}.wav"): a link to the one file, kept once however many points share
// it. Free functions over one project folder; the project's voiceover is only ever replaced by the atomic write,
// never removed.
#pragma once

#include "kavro_core/fsx.h"
#include "kavro_core/history.h"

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

/// Records `document` as a new history step (`history::record`) and keeps the project's voiceover with it, so that
/// every point of the history gives back the voice it played with. A voiceover that can't be kept leaves the step
/// without one, which the list of points tells (`Point::voice_kept`).
[[nodiscard]] fsx::Io<history::Step> record_with_voice(const std::filesystem::path& project_folder,
                                                       const std::vector<std::string>& labels,
                                                       const json::Value& document, utc::Time at);

/// Writes the voiceover kept with point `id` back as the project's voiceover, replacing the one in place
/// atomically. Nothing when the point kept none (the voiceover in place stays as it is) or when the one in place is
/// that very file.
[[nodiscard]] fsx::Io<void> put_back_voice(const std::filesystem::path& project_folder, std::string_view id);

}  // namespace kavro_core::restore_points

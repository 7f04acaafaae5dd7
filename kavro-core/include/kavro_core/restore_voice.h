// The voiceover kept with a restore point, so that restoring the point gives the sound it had. The store keeps
// the voiceover in place beside each copy it keeps before a save ("restore/{point id}.wav"), and the history beside
// every version it records ("restore/{step id}.wav"): a link to the one file, kept once however many points share
// it. Free functions over one project folder; the project's voiceover is only ever replaced by the atomic write,
// and removed only when a point keeps it and the video restored has no file of its own voiceover left.
#pragma once

#include "kavro_core/fsx.h"
#include "kavro_core/history.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kavro_core::restore_points {

/// Whether the project's voiceover file ("voiceover.wav") is in `project_folder` now, as a regular file: a video
/// that plays a voiceover without it plays none (a restore of a version whose voiceover is no longer kept). Looks
/// at the disk.
[[nodiscard]] bool voice_in_place(const std::filesystem::path& project_folder);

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

/// Which voiceover a restored point plays with.
enum class VoiceBack {
    Own,      ///< the one kept with the point
    Same,     ///< the point's own file is gone (removed by hand): the same voiceover, kept with another point
    Without,  ///< no file of its voiceover is left: the video plays without one
    None,     ///< the point plays no voiceover (own footage, no video, no such point): nothing changes
};

/// The voiceover point `id` would play with if restored now: `Own`, `Same` (another point's kept file holds its
/// voiceover), `Without` or `None`. Two points hold the same voiceover when their word times and
/// their voiceover's description are the same: both come from the voiceover itself. Reads the points' documents
/// whose kept voiceover may be it: off the UI thread.
[[nodiscard]] VoiceBack voice_for(const std::filesystem::path& project_folder, std::string_view id);

/// Puts the voiceover point `id` plays with in place (`voice_for`), replacing the one there atomically, and says
/// which it was. Nothing when the one in place is that very file. `Without`: the voiceover in place, another
/// video's, is taken away so that the video plays without one; only when a point keeps it (the one kept before the
/// restore), else nothing changes and the error says so. An id of neither shape is an error.
[[nodiscard]] fsx::Io<VoiceBack> put_back_voice(const std::filesystem::path& project_folder, std::string_view id);

}  // namespace kavro_core::restore_points

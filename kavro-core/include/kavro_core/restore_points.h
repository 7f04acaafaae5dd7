// A project's restore points as one list, whichever part of the program kept them: the versions of its history
// (the editor's saves, the copy kept before a restore) and the copies the store keeps before a save (the video
// run, a chat's edit, an outside tool). Free functions over one project folder, no state; reads only, but for
// `put_version`, which every way back to a point puts it in place with.
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/model.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::restore_points {

namespace fs = std::filesystem;

/// What a copy the store kept before a save was kept for: before the video was made, when it had no cuts yet.
inline constexpr std::string_view BEFORE_THE_VIDEO = "Before the video was made";
/// And when it had: the finished video, kept before a later save changed it.
inline constexpr std::string_view BEFORE_A_SAVE = "Before a save";

/// One restore point.
struct Point {
    std::string id;           ///< a history step's id, or the store's point id ("2025-03-04T10-20-30-123Z")
    std::string at;           ///< when it was kept: RFC 3339 UTC with milliseconds and "Z"
    std::string kept_for;     ///< "Before a restore", "Opened", the edits it holds, `BEFORE_THE_VIDEO` …
    bool readable = true;     ///< false for a kept copy that can't be read (nothing can be restored from it)
    std::uint64_t clips = 0;  ///< main-track cuts with a visual, gaps left out
    double duration = 0;      ///< seconds
    /// Its voiceover is kept, with it or with another point, and restoring it puts that voiceover back.
    bool voice_kept = false;
    bool operator==(const Point&) const = default;
};

/// The points of a project and how they stand against its file.
struct Points {
    std::vector<Point> points;            ///< newest first
    std::optional<std::string> open_now;  ///< the point the project file is the same as, if any
    /// The project file's own figures; none when it can't be read.
    std::optional<std::pair<std::uint64_t, double>> now;
    bool voice_now = false;  ///< the project has a voiceover in place
    bool operator==(const Points&) const = default;
};

/// Every restore point of the project in `project_folder`. Reads the history's index and the store's kept copies
/// (each a project document, read within a project's bounds): call it off the UI thread. Never fails.
[[nodiscard]] Points list(const fs::path& project_folder);

/// The document kept as point `id`; none for an id of neither shape, a missing point or one that can't be read.
[[nodiscard]] std::optional<json::Value> read(const fs::path& project_folder, std::string_view id);

/// Whether `id` names a version of the history (rather than a copy the store kept).
[[nodiscard]] bool is_history_step(std::string_view id);

/// Puts `version`, a point of the project, in the place of `project` whole: its cuts, options (the voice service
/// and voice among them), script and what its run wrote, its media bin and every key it keeps. Only what names the
/// project stays as it is: its id, its name and its times (which the store sets as it writes). Every way back to a
/// point (the chat's restore, the editor's revert, its undo and redo) puts it in place through this.
void put_version(model::Project& project, model::Project version);

/// What a history step's edit labels say it holds: the one label, or the last and how many more.
[[nodiscard]] std::string kept_for(const std::vector<std::string>& labels);

}  // namespace kavro_core::restore_points

// A project's version history: one gzip snapshot of the whole document per recorded save, an index of the
// steps (oldest first, newest 500 kept) and a pointer to the current step, all in the folder `history` of
// the project folder. Free functions, no state; every file is replaced by the atomic write.
#pragma once

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/utc.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::history {

namespace fs = std::filesystem;

/// One entry of the history.
struct Step {
    std::string id;                   ///< "{ms since 1970}-{6 hex}"; also names "{id}.json.gz"
    std::string at;                   ///< RFC 3339 UTC with milliseconds and "Z"
    std::vector<std::string> labels;  ///< the edits it holds, oldest first; at most 20 of at most 120 chars
    std::uint64_t clips = 0;          ///< main-track cuts with a visual, gaps left out
    std::uint64_t layers = 0;         ///< entries of "overlays"
    double duration = 0;              ///< seconds

    bool operator==(const Step&) const = default;
};

/// Most steps the index keeps.
inline constexpr std::size_t MAX_STEPS = 500;

/// Keeps `document` as a new current step taken at `at` under the edits' `labels`.
[[nodiscard]] fsx::Io<Step> record(const fs::path& project_folder, const std::vector<std::string>& labels,
                                   const json::Value& document, utc::Time at);

/// The readable steps, oldest first; empty when "index.json" is missing or damaged. Never fails.
[[nodiscard]] std::vector<Step> index(const fs::path& project_folder);

/// The readable steps, newest first. Never fails.
[[nodiscard]] std::vector<Step> list(const fs::path& project_folder);

/// The snapshot of one step; none for an invalid id, a missing file or a damaged snapshot.
[[nodiscard]] std::optional<json::Value> read(const fs::path& project_folder, std::string_view id);

/// The current step's id: the one "current.json" names when it is listed, else the newest; none when empty.
[[nodiscard]] std::optional<std::string> current(const fs::path& project_folder);

/// Removes what killed writes left in the history folder: temporary files of ours, and snapshots of our naming that
/// neither the index nor "current.json" names, each only when `kavro_os::remove_if_abandoned` takes it for left
/// behind at `now` (a snapshot is written a moment before the index lists it). Snapshots stay when the index is
/// missing or damaged: which steps it held is not known then. Any thread; not the UI thread (it lists a folder).
kavro_os::Swept sweep(const fs::path& project_folder, fs::file_time_type now);

/// Names the current step (not checked against the index).
[[nodiscard]] fsx::Io<void> set_current(const fs::path& project_folder, std::string_view id);

/// 1 to 40 ASCII letters, digits or "-".
[[nodiscard]] bool is_step_id(std::string_view id);

/// The main-track cuts of a document that have an object "visual" and are not gaps ("gap" true).
[[nodiscard]] std::uint64_t count_clips(const json::Value& document);

}  // namespace kavro_core::history

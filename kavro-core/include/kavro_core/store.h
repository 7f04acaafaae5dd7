// The project store: the folder of all projects under one projects root, one folder per project id holding
// `project.json` with its backups, restore points and media. It lists projects (summaries cached by file
// mark), opens them (falling back to the backup), saves them with validation, a conflict check, backups and
// restore points, and creates, renames and restores them.
//
// Any thread may call a store; its three maps have a mutex each, held only for a lookup or an insert, never
// while a file is read or written.
#pragma once

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/store/errors.h"
#include "kavro_core/utc.h"
#include "kavro_core/validate.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kavro_core::store {

namespace fs = std::filesystem;

/// One row of the project list.
struct Summary {
    std::string id;
    std::string name;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> frame;      ///< own footage and made videos: the frame, else from the orientation
    std::optional<std::string> thumbnail;  ///< a picture address for the card
    double duration = 0;                   ///< seconds
    std::optional<std::uint64_t> clips;    ///< own footage and made videos: main-track cuts that are not gaps
    bool has_items = false;
    bool lyric_video = false;
    bool own = false;
    bool frame_original = false;

    bool operator==(const Summary&) const = default;
};

/// A folder of the projects root that holds a `project.json` but is not listed, and why, as one sentence for
/// people: "The folder “Trip” in the projects folder isn’t listed: its name can’t be a project id …".
struct Unlisted {
    std::string folder;  ///< its name as the file system gives it (lossy UTF-8)
    std::string sentence;

    bool operator==(const Unlisted&) const = default;
};

/// What a store last read or wrote of one `project.json`: the basis of the conflict check.
struct Seen {
    std::optional<fsx::FileMark> mark;  ///< taken right after the read or the write
    std::string updated_at;
    std::string created_at;
    bool had_items = false;
    bool glyphworks_required = false;
    std::uint8_t schema_version = 0;

    bool operator==(const Seen&) const = default;
};

/// An opened project exactly as validation returns it; `BackupRestored` first when the backup was opened.
using Opened = validate::Validated;

/// A new project.
struct Handle {
    std::string id;  ///< also its folder name
    std::string name;
    fs::path folder;
    bool operator==(const Handle&) const = default;
};

/// A project restored from the account's copy.
struct Restored {
    std::string id;
    std::string name;
    bool new_id = false;  ///< the document's own id could not be used
    /// The project of the document's id is already here: nothing was made, and `id` is the one here.
    bool here = false;
    bool operator==(const Restored&) const = default;
};

/// How the account's copy of a project comes back: as itself, or as a copy beside the one already here.
enum class RestoreAs : std::uint8_t { Own, Copy };

/// Restore points kept per project.
inline constexpr std::size_t MAX_POINTS = 10;
/// Cuts copies kept per project.
inline constexpr std::size_t MAX_CUTS_COPIES = 3;
/// Least time between two restore points of one project.
inline constexpr std::int64_t POINT_INTERVAL_MS = 600'000;

class Store {
  public:
    /// A store over `root`; nothing is read or made on disk.
    Store(fs::path root, utc::Clock now);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    [[nodiscard]] const fs::path& root() const { return root_; }

    /// Every listed project, newest "updatedAt" first. Never fails.
    [[nodiscard]] std::vector<Summary> list() { return list(nullptr); }
    /// As `list`; also fills `unlisted` (when given) with the folders that hold a `project.json` the list leaves
    /// out (emptied first), in the listing's order. Hidden folders (a leading ".") are never named. Nothing is moved or
    /// changed.
    [[nodiscard]] std::vector<Summary> list(std::vector<Unlisted>* unlisted);
    /// Up to 8 embedded preview pictures of an own-footage project, in cut order. Never fails.
    [[nodiscard]] std::vector<std::string> glance(std::string_view id) const;
    /// Replaces the `Seen` record of a project; `had_items` none takes it from the document.
    void remember(std::string_view id, const fs::path& path, const json::Value& document,
                  std::optional<bool> had_items);
    /// The `Seen` record of a project, if any.
    [[nodiscard]] std::optional<Seen> seen(std::string_view id) const;

    /// Opens a project, first removing what killed writes left in its folder (`sweep_leftovers`).
    [[nodiscard]] Result<Opened> open(std::string_view id);
    /// Saves a document that validates unchanged, keeping the previous file as backup.
    [[nodiscard]] Result<void> save(std::string_view id, const json::Value& document);
    /// The project's folder when its `project.json` exists.
    [[nodiscard]] Result<fs::path> existing_folder(std::string_view id) const;
    /// Keeps a restore point at most every 10 minutes per project; silent on failure.
    void maybe_keep_point(std::string_view id, const fs::path& folder, const fs::path& path, utc::Time now);

    /// A new empty script-to-video project; `voice_service` ("elevenlabs", "ai33pro") names the service its voice
    /// is to be made with (none: the default).
    [[nodiscard]] Result<Handle> create(std::string_view name,
                                        std::optional<std::string_view> voice_service = std::nullopt);
    /// A new empty own-footage project; `frame` a frame name, `frame_rate` in frames per second.
    [[nodiscard]] Result<Handle> create_own_at(std::string_view name, std::optional<std::string_view> frame,
                                               std::optional<double> frame_rate);
    [[nodiscard]] Result<void> rename(std::string_view id, std::string_view name);
    /// Writes a media or sound file into a project folder; `relative` must pass `is_valid_asset_path`.
    [[nodiscard]] Result<void> write_asset(std::string_view id, std::string_view relative, std::string_view bytes);
    /// Turns the account's copy of a project into a new project folder, all or nothing. As `Own`, a document whose
    /// own id is a project here makes nothing and is answered `here`; as `Copy`, it is made under a new id and named
    /// as a copy ("{name} (copy)", "{name} (copy 2)" … whichever no project here has).
    [[nodiscard]] Result<Restored> restore_from_account(const json::Value& document, RestoreAs as = RestoreAs::Own);

  private:
    /// How a new project starts: an own-footage one with its frame and rate, or a script one with its voice service.
    struct NewProject {
        bool own = false;
        std::optional<std::string_view> frame;
        std::optional<double> frame_rate;
        std::optional<std::string_view> voice_service;
    };
    [[nodiscard]] Result<Handle> make_project(std::string_view name, const NewProject& how);

    fs::path root_;
    utc::Clock now_;
    mutable std::mutex seen_mutex_;
    std::unordered_map<std::string, Seen> seen_;
    // What listing read of each project file, by its path: answers the next listing and the card's glance while
    // the file is unchanged (reading a large project again for its card took as long as opening it).
    struct Listed {
        std::optional<fsx::FileMark> mark;
        Summary summary;
        std::vector<std::string> pictures;  ///< what `glance` answers
    };
    mutable std::mutex summaries_mutex_;
    std::unordered_map<std::string, Listed> summaries_;
    std::mutex points_mutex_;
    std::unordered_map<std::string, std::int64_t> points_;
};

/// Removes what killed writes left in a project folder: temporary files of ours directly in it, in its asset
/// folders and in its "chats", and in its history those of `history::sweep`; each only when last written more than a
/// minute before `now` and held by no writer. Lists folders: never on the UI thread.
kavro_os::Swept sweep_leftovers(const fs::path& project_folder, fs::file_time_type now);

/// The summary of a validated project.
[[nodiscard]] Summary summary_of(const model::Project& project);

/// The document's "requires" array holds "glyphworks".
[[nodiscard]] bool requires_has(const json::Value& document);

/// A restore-point id: RFC 3339 UTC with milliseconds, ":" and "." as "-": "2025-03-04T10-20-30-123Z".
[[nodiscard]] std::string point_id(utc::Time t);

/// The shape of `point_id`: 24 characters, digits with "-" at 4, 7, 13, 16 and 19, "T" at 10 and "Z" at 23.
[[nodiscard]] bool is_point_id(std::string_view id);

/// Copies `path` in full to "project.json.cuts-{point id}.bak" in `folder` and keeps the newest 3 such copies.
[[nodiscard]] fsx::Io<void> keep_cuts_copy(const fs::path& folder, const fs::path& path, utc::Time now);

/// Copies `path` in full to "project.json.damaged-{point id}.bak" in `folder`, unless the newest such copy holds the
/// same bytes already. Saves never touch these copies.
[[nodiscard]] fsx::Io<void> keep_damaged_copy(const fs::path& folder, const fs::path& path, utc::Time now);

/// Copies `path` in full to "{path}.pre-{label}.bak" and removes "{path}.bak"; nothing when `path` is missing.
[[nodiscard]] fsx::Io<void> keep_pre_version(const fs::path& path, std::string_view label);

/// The document of a new own-footage project (frame name none: the frame of the first footage).
[[nodiscard]] json::Object empty_own_project(std::string_view id, std::string_view name, utc::Time now,
                                             std::optional<std::string_view> frame);

/// The relative paths `write_asset` accepts: "voiceover.wav", or a path below media, cache, exports or
/// narration without empty or ".." parts or backslashes, at most 200 UTF-16 units.
[[nodiscard]] bool is_valid_asset_path(std::string_view relative);

/// A folder id for a new project: its name's slug, "-" and six random hex digits.
[[nodiscard]] std::string new_folder_id(std::string_view name);

/// The name rule: trimmed of white space, 1 to 100 UTF-16 units; none otherwise.
[[nodiscard]] std::optional<std::string> checked_name(std::string_view name);

}  // namespace kavro_core::store

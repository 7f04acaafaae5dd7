#pragma once
// The background work on the project's media files: looking which files went missing, reading a file picked to
// stand in for a missing one, and copying linked media into the project folder. Each runs as a job off the UI
// thread and sends one result, which `poll` (on the UI thread, once a frame) hands to the session: the edits
// themselves are the session's (`SessionProject::relink`, `SessionProject::take_copied_in`).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"
#include "kavro_core/overlays.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/error.h"
#include "kavro_media/import.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::media_work {

/// The ids of the missing media, as a check found them.
using Missing = std::set<std::string, std::less<>>;

/// A finished check: the missing ids among the media of the document it looked at.
struct Checked {
    Missing missing;
    std::uint64_t generation = 0;
};

/// A picked file read as the stand-in of missing media `id`, or the sentence why it cannot be.
struct Read {
    std::string id;
    tl::expected<kavro_core::model::Visual, EditorError> visual;
};

/// A finished copy-in run and the document it rewrote (only meaningful when it was not cancelled).
struct CopyDone {
    kavro_media::import::CopiedIn result;
    kavro_core::json::Value project;
};

/// What the files of the visuals the project uses look like on the disk, for the UI thread to show. Reads no file
/// itself; every look at the disk is a job.
class MediaWork {
  public:
    MediaWork() = default;
    MediaWork(const MediaWork&) = delete;
    MediaWork& operator=(const MediaWork&) = delete;
    ~MediaWork();

    /// Starts a look at the files of `visuals` under `folder` unless one is running. `wake` asks for a frame when it
    /// ends. The answer comes through `poll`; until then `missing` holds the previous one.
    void check(const std::filesystem::path& folder, std::vector<kavro_core::model::Visual> visuals,
               std::function<void()> wake = {});
    /// Whether a check is running.
    [[nodiscard]] bool checking() const { return check_.running(); }
    /// How many checks have ended (the first answer makes it 1).
    [[nodiscard]] std::uint64_t checks_done() const { return checks_done_; }
    /// The missing ids as the latest finished check found them.
    [[nodiscard]] const Missing& missing() const { return missing_; }

    /// The tracks a stand-in is checked against (shared copies: the job reads them while the editor goes on).
    struct Uses {
        kavro_core::lists::List<kavro_core::model::Item> items;
        kavro_core::lists::List<kavro_core::overlays::Overlay> overlays;
    };
    /// Reads `file` into the project folder as the stand-in for missing media `id`; once read, `poll` relinks every
    /// use of it through the session (see `SessionProject::relink`). A file of another kind or too short for `uses` is
    /// refused on the job, and its copy removed. False (nothing started) while another read runs.
    bool start_relink(const std::filesystem::path& folder, std::string id, std::filesystem::path file, Uses uses,
                      std::function<void()> wake = {});
    /// Whether a picked file is being read.
    [[nodiscard]] bool relinking() const { return read_.started(); }

    /// Starts copying the linked media of `project` (the document's JSON) into `folder`. False while a run goes on.
    bool start_copy_in(const std::filesystem::path& folder, kavro_core::json::Value project,
                       std::function<void()> wake = {});
    /// Asks a running copy to stop: its files are removed and the document stays as it is.
    void cancel_copy_in() { copy_.request_stop(); }
    /// Whether a copy-in run is under way (until `poll` took its result).
    [[nodiscard]] bool copying() const { return copy_.started(); }
    /// The share of the bytes copied so far (0 to 1).
    [[nodiscard]] float copy_progress() const { return copy_.progress(); }

    /// Waits until every job started has ended, so that the next `poll` takes all their results (tests, and an
    /// editor that goes away).
    void finish();

    /// Takes what ended since the last call: a check replaces `missing`, a read file relinks, a copy-in run is taken
    /// by the session. Calls on `session` only from here, on the UI thread. Whether anything ended.
    bool poll(Session& session);

  private:
    // Shared with the jobs: a job left to end after the editor went still has its channel.
    std::shared_ptr<kavro_core::work::Channel<Checked>> checked_ =
        std::make_shared<kavro_core::work::Channel<Checked>>();
    std::shared_ptr<kavro_core::work::Channel<Read>> read_result_ = std::make_shared<kavro_core::work::Channel<Read>>();
    std::shared_ptr<kavro_core::work::Channel<CopyDone>> copied_ =
        std::make_shared<kavro_core::work::Channel<CopyDone>>();
    kavro_core::work::Job check_;
    kavro_core::work::Job read_;
    kavro_core::work::Job copy_;
    Missing missing_;
    std::uint64_t checks_done_ = 0;
};

}  // namespace kavro_editor::editor::media_work

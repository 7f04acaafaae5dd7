#pragma once
// Long work of the application runs as a job on a thread of its own and sends exactly one `Done` message, which
// the frame loop collects at the start of a frame.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/own_track.h"
#include "kavro_core/timeline/track_marks.h"
#include "kavro_core/work/job.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/edit/saving.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/templates/model.h"

namespace kavro_editor::app {

/// A file left out of a project, and the sentence saying why.
using LeftOut = kavro_media::import::Failure;

namespace done {
/// A project made from files: its id, whether to open it, and the files left out or an error message.
struct Made {
    std::string id;
    bool open_after = false;
    std::variant<std::vector<LeftOut>, std::string> outcome;
};
/// A duplicated project: the new project's id, or an error message.
struct Duplicated {
    std::variant<std::string, std::string> outcome;  ///< index 0: new id; index 1: error
};
/// An exported project: its name, the written file and the error message when it failed.
struct Exported {
    std::string name;
    std::string path;
    std::optional<std::string> error;
};
/// A project file unpacked: the new project id, or an error message.
struct Unpacked {
    std::variant<std::string, std::string> outcome;  ///< index 0: new id; index 1: error
    /// The project belongs to the assistant edition: it is not kept here (the job took it out again).
    bool foreign = false;
};
/// Files read into a project for the open editor: the project's id, what was read, whether the pictures and
/// videos also go onto the main track, and the number of the import (`KavroApp::editor_import`; 0 for others).
struct Read {
    std::string project;
    ReadFiles read;
    bool place = false;
    std::uint64_t number = 0;
};
/// A write of the editor for a project (see `editor::edit::Saved`) and a version read for a revert.
using Saved = editor::edit::Saved;
using VersionRead = editor::edit::VersionRead;
/// A project made from a template: its id, the files read into it, and what its editor fills it with once open.
struct Template {
    std::string id;
    ReadFiles read;
    templates::TemplateUse use;
};
/// Work whose whole result is one sentence for the user (storage acts).
struct Said {
    std::string text;
};
/// A project read for the editor off the UI thread. `ticket` tells an opening that a later one (or leaving the
/// page) overtook apart.
struct Opening {
    /// What the editor is built from: the document made from the typed project, its media files, the project
    /// folder's saved versions, and for a project with none that must keep one, a copy of the project to keep as
    /// its first.
    struct Ready {
        kavro_core::editor_doc::EditorDoc doc;
        editor::media::Found files;
        std::vector<Version> versions;  ///< newest first
        std::optional<std::string> current_version;
        std::optional<kavro_core::model::Project> first_version;
        /// What the timeline reads of the cuts' kept keys: the editor's first frame then reads no cut's keys.
        std::vector<kavro_core::timeline::scene::ListMarks> marks;
        /// What the edits ask of the document's cuts as a whole (order, gaps).
        std::vector<std::pair<kavro_core::lists::List<kavro_core::model::Item>, kavro_core::own_track::TrackFacts>>
            facts;
        /// What the edits ask of the document's clip lists as a whole.
        editor::SessionCore::KnownClips clips;
    };
    std::string id;
    std::uint64_t ticket = 0;
    /// The store's answer; on success its typed project has moved into `ready`.
    tl::expected<Opened, StoreError> opened;
    std::optional<Ready> ready;
};
/// The preview pictures of a listed project, read from its file for its home card.
struct Glanced {
    std::string id;
    std::vector<std::string> pictures;
};
/// The home lists read from the store: every project with its folder size (sizes of unchanged projects are
/// taken over from `sizes`), free disk space and the trash. `generation` tells a listing that a later one
/// overtook apart.
struct Listed {
    std::uint64_t generation = 0;
    /// The store's refusals of the changes the job made before it listed (a rename, a move to the trash …), in
    /// the order asked for; shown even when a later listing overtook this one.
    std::vector<StoreError> refused;
    bool changed = false;  ///< the job made changes before it listed
    std::vector<Summary> projects;
    std::vector<Unlisted> unlisted;  ///< folders with a project file that the list leaves out
    std::map<std::string, std::pair<std::string, kavro_os::FolderSize>> sizes;  ///< id → (updated at, size)
    std::optional<DiskSpace> free_disk;
    std::vector<Trashed> trashed;
};
}  // namespace done

using Done = std::variant<done::Made, done::Duplicated, done::Exported, done::Unpacked, done::Saved, done::Read,
                          done::Listed, done::Template, done::Said, done::Opening, done::Glanced, done::VersionRead>;

/// Reads project `id` from `store` and builds what its editor needs, for the projects root `projects`; nothing is
/// built once `stop` is set (the result is then dropped anyway). Any thread.
[[nodiscard]] done::Opening read_for_editor(ProjectStore& store, const std::filesystem::path& projects, std::string id,
                                            std::uint64_t ticket, const std::atomic<bool>& stop);

/// A change of the project store asked for on the home page, holding the store it changes (the projects root may
/// be switched before it runs); the store's refusal when it is refused. Runs on the listing's job, before it lists.
using StoreChange = std::function<StoreResult<void>()>;

/// The name of a new project made today: the day's name, or its first free copy name among all of `store`'s
/// projects. Lists the store: a job's work. Any thread.
[[nodiscard]] std::string next_project_name(ProjectStore& store);

/// Whether the home page of `edition` (0 the editor, 1 the assistant) lists project `s`: the editor's lists the
/// projects of the owner's own footage, the assistant's every project. Every project is measured and backed up
/// either way.
[[nodiscard]] bool on_home(const Summary& s, std::uint8_t edition);

/// Reads the home lists from `store`; `sizes` holds the folder sizes known so far. Any thread.
[[nodiscard]] done::Listed list_projects(ProjectStore& store,
                                         std::map<std::string, std::pair<std::string, kavro_os::FolderSize>> sizes);

/// Whether jobs run on their own threads or on the calling thread (tests).
enum class JobMode { Threads, Inline };

class Jobs : public editor::edit::SaveJobs {
  public:
    explicit Jobs(JobMode mode = JobMode::Threads) : mode_(mode) {}
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;
    /// Asks every job still at work to stop and waits for it (see `leave`).
    ~Jobs() override = default;

    /// Runs `job` and sends its `Done`; `wake` (callable from any thread) asks the UI thread for a frame.
    void run(std::function<void()> wake, std::function<Done()> job);
    /// `run` for a write of the editor's session.
    void run_save(std::function<void()> wake, std::function<editor::edit::SaveDone()> work) override;
    /// Runs `body`, which sends no message: `running` does not count it and `wait` does not wait for it (tidying
    /// files, measuring folders). `wake` as for `run`, once the body has returned.
    void start(std::function<void()> wake, std::function<void(const std::stop_token&)> body);
    /// Takes every message sent so far, in the order sent, lowering the running count for each.
    [[nodiscard]] std::vector<Done> drain();
    /// Jobs started and not yet collected.
    [[nodiscard]] unsigned running() const { return running_; }
    /// Waits until no job is at work any more, at most `limit`; true when none is. For leaving the program with
    /// every save written.
    bool wait(std::chrono::milliseconds limit);
    /// For leaving the program once `wait` has had its time: the jobs still at work are no longer waited for, not
    /// even when these jobs go; they end with the process, so that a stuck save cannot hold the closing window.
    void leave();
    [[nodiscard]] JobMode mode() const { return mode_; }

  private:
    // Joins the jobs that have ended.
    void reap();

    JobMode mode_;
    unsigned running_ = 0;
    /// Shared with the jobs: one left to end with the process still has somewhere to send its message.
    std::shared_ptr<kavro_core::work::Channel<Done>> done_ = std::make_shared<kavro_core::work::Channel<Done>>();
    std::vector<kavro_core::work::Job> sending_;  ///< jobs that send a message
    std::vector<kavro_core::work::Job> quiet_;    ///< jobs started by `start`
};

}  // namespace kavro_editor::app

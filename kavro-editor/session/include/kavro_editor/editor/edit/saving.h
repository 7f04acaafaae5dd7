#pragma once
// How the session's saves reach the project store without holding up the UI thread: every write (the project
// file, a version of the history, the history's current marker) runs as a job of the application (`SaveJobs`),
// and the jobs of one project run one after another in the order they were asked for.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_editor/editor/edit/project_store.h"

namespace kavro_editor::editor::edit {

/// Writes of one project in the order they were asked for. Tickets are taken on the UI thread when a job is made;
/// each job waits on its own thread until the jobs with earlier tickets have finished.
class WriteLine {
  public:
    /// The next place in the line.
    [[nodiscard]] std::uint64_t ticket() {
        std::lock_guard lock(mutex_);
        return next_++;
    }
    /// Runs `work` when the turn of `ticket` has come, then lets the next one go. Call from the job's thread.
    template <class Work>
    auto in_turn(std::uint64_t ticket, Work&& work) {
        {
            std::unique_lock lock(mutex_);
            turn_.wait(lock, [&] { return serving_ == ticket; });
        }
        struct Next {
            WriteLine& line;
            ~Next() {
                {
                    std::lock_guard lock(line.mutex_);
                    ++line.serving_;
                }
                line.turn_.notify_all();
            }
        } next{*this};
        return work();
    }

  private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0;
    std::uint64_t serving_ = 0;
};

/// The result of one write of the session: the project, what was written, the error (none: written), the version
/// recorded and the names of the changes it holds.
struct Saved {
    enum class What : std::uint8_t { Save, Record, Current, First };
    std::string project;
    What what = What::Save;
    std::optional<std::string> error;
    std::optional<edit::Version> version;
    std::vector<std::string> names;
    std::optional<std::string> reverted_to;  ///< `Record` of a revert: the version it reverts to
    /// `Current`: what is said of the version put in place beyond an error (it plays without a voiceover).
    std::optional<std::string> said;
};
/// A saved version read for the editor to revert to, off the UI thread: the project, the version, the label of the
/// step, and the version as a document ready for the editor (none when it could not be read).
struct VersionRead {
    std::string project;
    std::string version;
    std::string label;
    std::optional<kavro_core::editor_doc::EditorDoc> doc;
};
/// What a save job sends back.
using SaveDone = std::variant<Saved, VersionRead>;

/// Where the session's writes run: the application's jobs, whose results come back to the session's owner (which
/// hands them to `saved` and `reverted`).
class SaveJobs {
  public:
    virtual ~SaveJobs() = default;
    /// Runs `work` off the UI thread and sends its result; `wake` (callable from any thread) asks for a frame.
    virtual void run_save(std::function<void()> wake, std::function<SaveDone()> work) = 0;
};

/// What the session's saves need: the store, the jobs, a waker of the UI thread and the project's write line.
/// Without jobs nothing is saved.
struct SaveLink {
    std::shared_ptr<edit::ProjectStore> store;
    SaveJobs* jobs = nullptr;
    std::function<void()> wake;
    std::shared_ptr<WriteLine> line = std::make_shared<WriteLine>();
    /// The user's own fonts folder: the own fonts the titles use are copied into the project on every save.
    std::filesystem::path own_fonts{};
};

}  // namespace kavro_editor::editor::edit

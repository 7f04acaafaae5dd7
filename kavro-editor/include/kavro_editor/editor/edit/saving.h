#pragma once
// How the editor's saves reach the project store without holding up the UI thread: every write (the project
// file, a version of the history, the history's current marker) runs as a job of the application, and the jobs
// of one project run one after another in the order they were asked for.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/project_store.h"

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

/// What the editor's saves need: the store, the application's jobs, a waker of the UI thread and the project's
/// write line. Without jobs nothing is saved.
struct SaveLink {
    std::shared_ptr<app::ProjectStore> store;
    app::Jobs* jobs = nullptr;
    std::function<void()> wake;
    std::shared_ptr<WriteLine> line = std::make_shared<WriteLine>();
};

}  // namespace kavro_editor::editor::edit

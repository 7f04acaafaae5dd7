#pragma once
// The one shape of a clip tool's background work: a worker thread that reads media and computes a result, never
// touching the project; progress in thousandths and a cancel flag shared with the UI thread; exactly one result,
// taken by a poll on the UI thread that never waits. Dropping a job still at work cancels it and waits for it to
// stop (the media functions read the flag between frames, so this takes a frame's work at most).

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"

namespace kavro_editor::editor::clip_job {

/// A share done (0 to 1; clamped, not a number counts as 0) in thousandths, rounded half away from zero.
[[nodiscard]] inline std::uint64_t thousandths(double share) {
    if (!(share > 0)) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::lround(std::min(share, 1.0) * 1000));
}

/// The whole percentage shown for a count of thousandths: a tenth of it, rounded half away from zero, at most 100.
[[nodiscard]] inline unsigned percent_of(std::uint64_t count) {
    return static_cast<unsigned>(std::min<std::uint64_t>((count + 5) / 10, 100));
}

/// What a job's worker shares with the UI thread.
struct Cells {
    std::atomic<std::uint64_t> progress{0};  ///< thousandths, written by the worker
    std::atomic<bool> cancel{false};         ///< set by Cancel (or a job dropped), read by the worker and the poll
};

/// A worker's view of its cells: the cancel flag to read and where to report the share done.
struct Work {
    const std::atomic<bool>& cancel;
    std::function<void(double)> report;
};

/// One clip tool at work, yielding an `R`.
template <class R>
class ClipJob {
  public:
    /// Starts `work(Work)` on a thread of its own; `wake` (when given) asks the UI for a frame once it has ended.
    /// Throws `std::system_error` when no thread can be had.
    template <class F>
    ClipJob(F work, std::function<void()> wake) {
        job_ = kavro_core::work::Job(
            [cells = cells_, done = done_, work = std::move(work)]() mutable {
                const Work view{cells->cancel, [cells](double share) { cells->progress = thousandths(share); }};
                done->send(work(view));
            },
            std::move(wake));
    }
    ClipJob(ClipJob&&) noexcept = default;
    ClipJob& operator=(ClipJob&&) noexcept = default;
    ClipJob(const ClipJob&) = delete;
    ClipJob& operator=(const ClipJob&) = delete;
    ~ClipJob() {
        if (cells_) {
            cells_->cancel = true;
        }
    }

    /// Asks the worker to stop where it can; the result still comes and is for the poll to drop.
    void cancel() { cells_->cancel = true; }
    [[nodiscard]] bool cancelled() const { return cells_->cancel.load(); }
    /// Thousandths done as the worker reported them.
    [[nodiscard]] std::uint64_t progress() const { return cells_->progress.load(); }
    /// The result once the worker has ended, joined; none while it works (never waits).
    [[nodiscard]] std::optional<R> take() {
        auto out = done_->try_receive();
        if (out) {
            job_.join();
        }
        return out;
    }

  private:
    std::shared_ptr<Cells> cells_ = std::make_shared<Cells>();
    std::shared_ptr<kavro_core::work::Channel<R>> done_ = std::make_shared<kavro_core::work::Channel<R>>();
    kavro_core::work::Job job_;  // last: stopped and joined before the cells go
};

}  // namespace kavro_editor::editor::clip_job

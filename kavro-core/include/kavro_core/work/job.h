// Background work of one shape. A job copies its input, runs on a thread of its own with a stop token, may report
// how far it got through an atomic its owner reads, and sends exactly one result message on a channel that the
// owner drains at the start of a frame. Its owner can ask it to stop; dropping it asks it to stop and waits for it,
// so that a job outlives nothing it reaches. An owner that must not wait (the UI thread letting go of a device or a
// long decode) hands the job to a `Disposer` instead.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

#include "kavro_core/work/channel.h"

namespace kavro_core::work {

/// How far a job has got: a share from 0 to 1 that the job writes and its owner reads, from any thread.
using Progress = std::atomic<float>;

namespace detail {

// What a job's thread shares with its owner.
struct JobState {
    Progress progress{0};
    std::mutex lock;
    std::condition_variable ended_cv;
    bool ended = false;  // guarded by `lock`

    void end();
};

// Calls `work` with what it takes of the stop token and the progress.
template <class Work>
decltype(auto) call(Work& work, const std::stop_token& stop, Progress& progress) {
    if constexpr (std::is_invocable_v<Work&, const std::stop_token&, Progress&>) {
        return work(stop, progress);
    } else if constexpr (std::is_invocable_v<Work&, const std::stop_token&>) {
        return work(stop);
    } else {
        return work();
    }
}

}  // namespace detail

class Job {
  public:
    using Clock = std::chrono::steady_clock;

    /// No work: not started.
    Job() = default;
    /// Starts `work` on a thread of its own, called as `work(stop, progress)`, `work(stop)` or `work()`; once it
    /// has returned, that thread calls `wake` (when given), which asks the owner for a frame. `work` and what it
    /// captures are destroyed on that thread. Throws `std::system_error` when no thread can be had.
    template <class Work>
    explicit Job(Work work, std::function<void()> wake = {})
        : state_(std::make_shared<detail::JobState>()),
          thread_([state = state_, work = std::move(work), wake = std::move(wake)](std::stop_token stop) mutable {
              detail::call(work, stop, state->progress);
              state->end();
              if (wake) wake();
          }) {}
    Job(Job&&) noexcept = default;
    /// Asks the job held before to stop and waits for it, then takes `other`'s.
    Job& operator=(Job&&) noexcept = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    /// Asks the work to stop and waits for it.
    ~Job() = default;

    /// Whether a thread was started and not joined yet.
    [[nodiscard]] bool started() const { return thread_.joinable(); }
    /// Whether the work was started and has not returned yet.
    [[nodiscard]] bool running() const;
    /// The share the work reported last (0 before it reported, and for a job not started).
    [[nodiscard]] float progress() const;
    /// Asks the work to stop through its stop token; does not wait.
    void request_stop() { thread_.request_stop(); }
    /// Waits until the work has returned, at most until `deadline`; true when it has or none was started.
    [[nodiscard]] bool wait_until(Clock::time_point deadline) const;
    /// Waits for the thread; at once when the work has returned.
    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::shared_ptr<detail::JobState> state_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

/// Starts `work` (called as for `Job`) as a job that sends what it returns on `results`: exactly one message per
/// job, sent before `wake` is called and before the job counts as ended. `results` must outlive the job: its owner
/// keeps both, the channel declared first.
template <class R, class Work>
[[nodiscard]] Job start(Channel<R>& results, Work work, std::function<void()> wake = {}) {
    return Job(
        [&results, work = std::move(work)](const std::stop_token& stop, Progress& progress) mutable {
            results.send(R(detail::call(work, stop, progress)));
        },
        std::move(wake));
}

/// As `start` above, for a job that shares `results` with its owner: one left to end with the process still has
/// its channel.
template <class R, class Work>
[[nodiscard]] Job start(std::shared_ptr<Channel<R>> results, Work work, std::function<void()> wake = {}) {
    return Job([results = std::move(results), work = std::move(work)](
                   const std::stop_token& stop,
                   Progress& progress) mutable { results->send(R(detail::call(work, stop, progress))); },
               std::move(wake));
}

}  // namespace kavro_core::work

// The pause clock of a recording: host times turned into timeline times with every pause cut out. One clock is
// shared by everything that records (screen, camera, pointer, microphone), so all of them cut the same pauses.
#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_capture::clock {

/// The monotonic machine clock in seconds; the capture's own sample times are on this clock.
[[nodiscard]] double host_now();

/// The clock's three fields. Copies are snapshots: map times on a copy, never under the lock.
struct PauseClock {
    std::optional<double> began;                    ///< host time of the recording's start
    std::optional<double> paused;                   ///< host time the open pause began
    std::vector<std::pair<double, double>> pauses;  ///< the finished pauses (begin, end), in order

    /// Starts afresh at host time `t`: no pauses.
    void start(double t);
    /// The timeline time of host time `t`: none before the start, inside a finished pause or at or after the
    /// beginning of the open one; else `t` less the start and the finished pauses that ended by `t`.
    [[nodiscard]] std::optional<double> timeline_time(double t) const;

    bool operator==(const PauseClock&) const = default;
};

/// A `PauseClock` behind its lock, shared by reference between the UI thread and the capture threads.
class SharedClock {
  public:
    void start(double t);
    /// Opens a pause at `now` when the clock runs; otherwise nothing.
    void pause(double now = host_now());
    /// Closes the open pause at the later of `now` and its beginning; nothing when not paused.
    void resume(double now = host_now());
    /// Seconds recorded by `now`, pauses excluded: 0 before the start, never negative.
    [[nodiscard]] double elapsed(double now = host_now()) const;
    [[nodiscard]] bool is_paused() const;
    /// A copy of the fields, taken under the lock.
    [[nodiscard]] PauseClock snapshot() const;

    /// Runs `f` with the fields while holding the lock (the pointer sampler holds it for one tick).
    template <class F>
    decltype(auto) with_lock(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(static_cast<const PauseClock&>(clock_));
    }

  private:
    mutable std::mutex mutex_;
    PauseClock clock_;
};

}  // namespace kavro_capture::clock

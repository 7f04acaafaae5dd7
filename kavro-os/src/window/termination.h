#pragma once
// The termination signals (SIGTERM, and SIGINT from Ctrl+C in a terminal) as a request of the window loop: the
// program saves and quits through its own ending instead of dying, and a loop asleep waiting for input wakes at
// once, whichever of the process's threads the signal happened to interrupt.

#include <signal.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace kavro_os::window {

/// While it lives, SIGTERM and SIGINT no longer end the process: each one is a request that `take_request` gives
/// once, and calls `wake` on the watch's own thread (never inside the signal handler, where almost nothing may be
/// called). When it ends, the signals are handled as they were before it. One watch at a time.
class TerminationWatch {
  public:
    explicit TerminationWatch(std::function<void()> wake);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    /// Whether a termination signal arrived since the last call. Any thread.
    [[nodiscard]] bool take_request() { return asked_.exchange(false); }

  private:
    std::atomic<bool> asked_{false};
    bool installed_ = false;
    std::array<struct sigaction, 2> before_{};  // the signals' handling before the watch
    std::jthread thread_;
};

}  // namespace kavro_os::window

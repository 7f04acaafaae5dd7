#pragma once
// The flag a caller raises to stop a turn or a request running on another thread.

#include <atomic>
#include <memory>
#include <stop_token>

namespace kavro_ai {

/// A shared "stop" flag: owned by the caller (the chat agent, the video run), read by the driver. Raising it also
/// wakes a driver blocked in the transport or on a child at once, so a stop takes effect without polling.
class Cancel {
  public:
    /// Sets the flag; safe from any thread, never undone.
    void raise() {
        raised_.store(true);
        source_.request_stop();
    }
    [[nodiscard]] bool raised() const { return raised_.load(); }
    /// The flag itself, for code that polls an atomic (child processes).
    [[nodiscard]] const std::atomic<bool>& flag() const { return raised_; }
    /// Requested to stop when the flag is raised: hand it to the transport.
    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

  private:
    std::atomic<bool> raised_{false};
    std::stop_source source_;
};

using CancelFlag = std::shared_ptr<Cancel>;

/// A new, lowered flag.
[[nodiscard]] inline CancelFlag make_cancel() { return std::make_shared<Cancel>(); }

/// True once the flag is raised; a missing flag is never raised.
[[nodiscard]] inline bool cancelled(const CancelFlag& flag) { return flag && flag->raised(); }

}  // namespace kavro_ai

#pragma once
// The flag a caller raises to stop a turn or a request running on another thread.

#include <atomic>
#include <memory>

namespace kavro_ai {

/// Owned by the caller (the chat agent, the video run) and shared with the driver, which only reads it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

/// True once the flag is raised; a missing flag is never raised.
[[nodiscard]] inline bool cancelled(const CancelFlag& flag) { return flag && flag->load(); }

}  // namespace kavro_ai

#pragma once
// Advisory whole-file locks between processes.

#include <filesystem>

namespace kavro_os::lock {

/// Creates `folder` with its parents, opens (creating, never truncating, mode 0666) the file `name` in it and
/// takes an exclusive, non-blocking whole-file lock on it. Returns the descriptor that holds the lock, or -1
/// when the file cannot be opened or the lock is held by another open file (another process).
[[nodiscard]] int take(const std::filesystem::path& folder, const char* name);

/// As `take`, but waits as long as another process holds the lock. -1 when the file cannot be opened or locked.
[[nodiscard]] int take_waiting(const std::filesystem::path& folder, const char* name);

/// Closes a descriptor returned by `take`, which releases its lock; -1 is ignored.
void release(int fd);

}  // namespace kavro_os::lock

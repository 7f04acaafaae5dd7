// How much memory the machine has left, for caches that give memory back when it runs short; and how the memory
// the program frees goes back to the system.
//
// Linux only, as the program is: the kernel's estimate of memory available without swapping ("MemAvailable" of
// /proc/meminfo). Freed memory is the allocator's: the program is linked with jemalloc, which keeps what is freed
// for the next blocks of the same sizes and gives it back to the system as it ages, on its own thread. Builds
// under the sanitizers run on the sanitizer's allocator, which keeps freed blocks in quarantine: there nothing here
// reaches them, and `heap_bytes` counts the C library's heaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace kavro_os::memory {

/// Bytes the machine can give to new work without swapping (free memory and the caches it can drop); none when
/// the system does not say.
[[nodiscard]] std::optional<std::uint64_t> available_bytes();

/// Below this much available memory the machine counts as short of it.
inline constexpr std::uint64_t SHORT_BYTES = 512ULL << 20;

/// Whether the machine is short of memory: less than `SHORT_BYTES` available. Unknown counts as not short.
[[nodiscard]] bool short_of_memory();

/// Gives back to the system, at once, the memory the allocator keeps free, for the end of work that made and freed
/// much of it (an export, a burst of tool calls): first `let_go` runs (a recycler dropping the pictures it keeps),
/// then every heap's free pages go back, whichever thread freed them. Makes no thread and takes no lock of its own:
/// calls on several threads at once neither wait for each other nor hold up other threads' allocations for longer
/// than each heap's own short lock. Its time grows with the memory given back, not with the threads or heaps.
void give_back_freed_memory(const std::function<void()>& let_go = {});

/// Bytes the allocator holds resident from the system, in use or kept free for reuse, of every thread: what freed
/// memory leaves behind. A count for tests and logs.
[[nodiscard]] std::size_t heap_bytes();

/// Whether freed memory is the allocator's to keep and give back here (false under the sanitizers, whose own
/// allocator keeps it in quarantine).
[[nodiscard]] bool gives_back_freed_memory();

}  // namespace kavro_os::memory

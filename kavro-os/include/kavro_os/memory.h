// How much memory the machine has left, for caches that give memory back when it runs short.
//
// Linux implementation: the kernel's estimate of memory available without swapping ("MemAvailable" of
// /proc/meminfo). The macOS build asks the memory-pressure level of the system instead.
#pragma once

#include <cstdint>
#include <optional>

namespace kavro_os::memory {

/// Bytes the machine can give to new work without swapping (free memory and the caches it can drop); none when
/// the system does not say.
[[nodiscard]] std::optional<std::uint64_t> available_bytes();

/// Below this much available memory the machine counts as short of it.
inline constexpr std::uint64_t SHORT_BYTES = 512ULL << 20;

/// Whether the machine is short of memory: less than `SHORT_BYTES` available. Unknown counts as not short.
[[nodiscard]] bool short_of_memory();

/// Asks the allocator to keep large freed blocks for reuse instead of giving them back to the system at once, for
/// a process that allocates and frees pictures of several megabytes on every frame: fresh memory from the system
/// costs a page fault and zeroing per page each time. Memory goes back once much of it lies unused. Call once,
/// early; later calls change nothing.
void hold_freed_memory();

}  // namespace kavro_os::memory

// How much memory the machine has left, for caches that give memory back when it runs short; and blocks that go
// back to the system as soon as they are freed.
//
// Linux implementation: the kernel's estimate of memory available without swapping ("MemAvailable" of
// /proc/meminfo). The macOS build asks the memory-pressure level of the system instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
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
/// costs a page fault and zeroing per page each time. Memory goes back once much of it lies unused, or through
/// `give_back_freed_memory`. Call once, early; later calls change nothing.
void hold_freed_memory();

/// Gives back to the system the memory the allocator keeps free, for the end of work that made and freed much of
/// it (an export): first `let_go` runs with the hold of `hold_freed_memory` lifted, so that each large block it frees
/// gives the free end of its heap back at once, whichever thread's heap that is (a thread that lives on and is
/// idle never frees into its own heap again); then a large block is freed into every heap, so that each gives its
/// free end back, and the free pages inside every heap go back too; then the hold is set again. Safe on any thread;
/// calls at once run one after another. Some milliseconds: it starts two short threads per heap.
void give_back_freed_memory(const std::function<void()>& let_go = {});

/// Lifts the hold of `hold_freed_memory` until every call has its `restore_freed_memory_hold`: for a burst of work
/// items that each start threads, make and free much and end (tool calls drawing storyboards), during which every
/// heap gives its free end back as it frees instead of keeping the most its threads ever held. Any thread.
void lift_freed_memory_hold();
/// Ends one `lift_freed_memory_hold`; the hold is set again once none is left.
void restore_freed_memory_hold();
/// Gives back the free pages inside every heap (not their free ends): some milliseconds, no thread of its own. For
/// the moments between the items of such a burst, whose heaps the threads of the next ones fill again in other places.
void trim_freed_memory();

// ---- Memory that goes back when freed ----------------------------------------------------------------------------
// The allocator keeps what a thread frees in that thread's own heap for the thread's next blocks, and with
// `hold_freed_memory` a heap never shrinks: a connection thread that once read a 16 MiB line would keep tens of
// megabytes resident for as long as the process runs. Buffers that grow large for a moment take their large blocks
// from here instead.

/// Blocks of this many bytes and more come straight from the system and go straight back to it when freed.
inline constexpr std::size_t GIVEN_BACK_FROM = 64 << 10;

/// `bytes` of memory aligned for any type; a block of `GIVEN_BACK_FROM` bytes or more is mapped from the system.
/// Throws `std::bad_alloc` when there is none.
[[nodiscard]] void* take_block(std::size_t bytes);
/// Frees a block of `take_block`; a mapped one is unmapped at once. Each block knows how it was taken and how
/// large it is: `bytes`, the size its owner thinks it has (for a standard allocator's call), is not read, and may
/// be short.
void give_block(void* block, std::size_t bytes) noexcept;

/// Bytes taken through `take_block` in mapped blocks and not yet given back (a count for tests and logs).
[[nodiscard]] std::size_t mapped_block_bytes();
/// Bytes the allocator holds from the system in its heaps, of every thread, in use or kept free for reuse (blocks
/// it maps on their own not counted): what a thread's freed memory leaves resident.
[[nodiscard]] std::size_t heap_bytes();

/// A standard allocator over `take_block`, for buffers that may grow large for a moment and must not stay
/// resident when they shrink or go.
template <class T>
struct GivenBackAllocator {
    using value_type = T;
    GivenBackAllocator() noexcept = default;
    template <class U>
    GivenBackAllocator(const GivenBackAllocator<U>& /*other*/) noexcept {}
    [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(take_block(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { give_block(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const GivenBackAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

}  // namespace kavro_os::memory

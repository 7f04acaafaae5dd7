// Available memory from the kernel's own estimate, the allocator's settings, and blocks mapped on their own.
#include "kavro_os/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kavro_os::memory {

std::optional<std::uint64_t> available_bytes() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    // The file is a few dozen short lines; the line looked for is near the top.
    for (int n = 0; n < 64 && std::getline(in, line); ++n) {
        constexpr std::string_view KEY = "MemAvailable:";
        if (!std::string_view(line).starts_with(KEY)) continue;
        std::string_view rest = std::string_view(line).substr(KEY.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::uint64_t kib = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
        if (ec != std::errc() || end == rest.data() || kib > (UINT64_MAX >> 10)) return std::nullopt;
        return kib << 10;
    }
    return std::nullopt;
}

bool short_of_memory() {
    const auto available = available_bytes();
    return available && *available < SHORT_BYTES;
}

namespace {

// A heap gives memory back only when this much lies free at its end while freed memory is held: more than a
// thread's heap ever spans (64 MiB), so those never shrink.
constexpr int HELD_TRIM_BYTES = 256 << 20;
// Blocks from this size up come from the heaps while freed memory is held (the largest the allocator takes there),
// and from the system on their own while the hold is lifted.
constexpr int HELD_MMAP_BYTES = 32 << 20;
constexpr int LIFTED_MMAP_BYTES = 1 << 20;
// The allocator's own setting: a heap's free end goes back once it passes this.
constexpr int GIVEN_TRIM_BYTES = 128 << 10;

std::atomic<bool> holding{false};
std::mutex giving_back;
int lifts = 0;  // `lift_freed_memory_hold` calls not yet restored; guarded by `giving_back`

}  // namespace

void hold_freed_memory() {
    // Blocks up to 32 MiB (the largest the allocator takes) come from its heaps and are reused there. A fixed
    // setting also stops the allocator from moving these limits as it goes.
    const std::lock_guard lock(giving_back);
    mallopt(M_MMAP_THRESHOLD, HELD_MMAP_BYTES);
    mallopt(M_TRIM_THRESHOLD, HELD_TRIM_BYTES);
    holding.store(true);
}

namespace {

// How many heaps the allocator has, one per thread that allocated at once at most (its report lists each).
std::size_t heap_count() {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return 0;
    malloc_info(0, out);
    std::fclose(out);
    std::size_t count = 0;
    for (std::string_view rest(text, size); !rest.empty();) {
        const auto at = rest.find("<heap nr=");
        if (at == std::string_view::npos) break;
        ++count;
        rest.remove_prefix(at + 1);
    }
    std::free(text);
    return count;
}

// A large block taken and freed in each heap, so that each gives back the free end the hold kept, those of finished
// threads and of live, idle ones alike. A thread that starts takes a heap a finished one left while there are any,
// then a new one until the allocator has made all it makes (eight per core), then the next in turn round all of
// them, whichever thread has it. The heaps finished threads left are reached first and may be passed again in the
// round, so twice as many threads as heaps, all alive at once, reach every heap once all are made (as they are in
// the editor); with one thread per heap a live thread's heap was missed about as often as not. While fewer are made,
// a live thread's own heap is reached only by what `let_go` frees. Twelve exports in the editor's window, each result
// then played in the Export window, were left at 690 MiB where the heaps not reached kept 1,000 MiB.
void free_into_every_heap() {
    const std::size_t heaps = std::min<std::size_t>(2 * heap_count(), 2048);
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> everyone{SIZE_MAX};  // known once every thread is made
    std::vector<std::jthread> threads;
    threads.reserve(heaps);
    try {
        for (std::size_t k = 0; k < heaps; ++k) {
            threads.emplace_back([&] {
                // Through a volatile, which the compiler may not drop: a block taken and freed unused is otherwise
                // no call at all, and the thread never touches a heap.
                void* volatile block = std::malloc(GIVEN_BACK_FROM * 4);
                started.fetch_add(1);
                // Held until every thread has its heap, so that none ends and hands its heap on to the next.
                while (started.load() < everyone.load()) std::this_thread::yield();
                std::free(block);
            });
        }
    } catch (const std::system_error&) {
        // No more threads now: those made still free into theirs.
    }
    everyone.store(threads.size());
}

}  // namespace

void give_back_freed_memory(const std::function<void()>& let_go) {
    const std::lock_guard lock(giving_back);
    // The allocator looks at the free end of a thread's heap only when a large block is freed into it, and
    // `malloc_trim` gives back the free blocks inside each heap but never the end of a thread's one: a heap whose
    // thread lives on (a pool's helper, a thread that makes buffers ahead) gives its end back only through the
    // frees `let_go` makes while the hold is lifted.
    struct Lifted {
        bool held = holding.load();
        Lifted() {
            if (held) mallopt(M_TRIM_THRESHOLD, GIVEN_TRIM_BYTES);
        }
        ~Lifted() {
            if (held && lifts == 0) mallopt(M_TRIM_THRESHOLD, HELD_TRIM_BYTES);
        }
        Lifted(const Lifted&) = delete;
        Lifted& operator=(const Lifted&) = delete;
    } lifted;
    if (let_go) let_go();
    if (lifted.held) free_into_every_heap();
    malloc_trim(0);
}

void lift_freed_memory_hold() {
    const std::lock_guard lock(giving_back);
    if (lifts++ == 0 && holding.load()) {
        // Pictures, of a megabyte and more, come straight from the system and go straight back.
        mallopt(M_MMAP_THRESHOLD, LIFTED_MMAP_BYTES);
        mallopt(M_TRIM_THRESHOLD, GIVEN_TRIM_BYTES);
    }
}

void trim_freed_memory() {
    const std::lock_guard lock(giving_back);
    malloc_trim(0);
}

void restore_freed_memory_hold() {
    const std::lock_guard lock(giving_back);
    if (lifts > 0 && --lifts == 0 && holding.load()) {
        mallopt(M_MMAP_THRESHOLD, HELD_MMAP_BYTES);
        mallopt(M_TRIM_THRESHOLD, HELD_TRIM_BYTES);
    }
}

namespace {

std::atomic<std::size_t> mapped{0};

// Mapped blocks are whole pages: the size a block of `bytes` takes.
std::size_t pages_of(std::size_t bytes) {
    static const std::size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<std::size_t>(p) : std::size_t{4096};
    }();
    return (bytes + page - 1) / page * page;
}

}  // namespace

// Every block begins with a word that says how it was taken: the length of a mapped block, or none for one from the
// heap. A block is then given back as it was taken whatever size its owner gives (Boost.JSON's monotonic resource
// frees its blocks with the size of their contents only).
constexpr std::size_t HEADER = alignof(std::max_align_t);
constexpr std::size_t FROM_HEAP = 0;

void* take_block(std::size_t bytes) {
    if (bytes < GIVEN_BACK_FROM) {
        void* base = ::operator new(HEADER + bytes);
        *static_cast<std::size_t*>(base) = FROM_HEAP;
        return static_cast<char*>(base) + HEADER;
    }
    const std::size_t size = pages_of(bytes + HEADER);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    *static_cast<std::size_t*>(base) = size;
    mapped.fetch_add(size, std::memory_order_relaxed);
    return static_cast<char*>(base) + HEADER;
}

void give_block(void* block, std::size_t /*bytes*/) noexcept {
    if (block == nullptr) return;
    void* base = static_cast<char*>(block) - HEADER;
    const std::size_t size = *static_cast<const std::size_t*>(base);
    if (size == FROM_HEAP) {
        ::operator delete(base);
        return;
    }
    ::munmap(base, size);
    mapped.fetch_sub(size, std::memory_order_relaxed);
}

std::size_t mapped_block_bytes() { return mapped.load(std::memory_order_relaxed); }

std::size_t heap_bytes() {
    // Every thread's heap together: the space taken from the system in heaps, whether in use or kept free.
    return mallinfo2().arena;
}

}  // namespace kavro_os::memory

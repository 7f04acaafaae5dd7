// Available memory from the kernel's own estimate; freed memory given back through the allocator's own controls.
#include "kavro_os/memory.h"

#include <malloc.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#if KAVRO_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

#if KAVRO_JEMALLOC
// The allocator's settings, read once before its first block. What a thread frees stays in its heap for the next
// blocks of the same size (pictures of several megabytes, made and freed on every frame, are then taken without a
// page fault) and, once unused for about a second, is handed to the system to take whenever it wants the pages,
// whether or not that heap is used again: one thread of the allocator's own ages the free pages of every heap. The
// ends of exports and of bursts of tool calls give back the rest at once and outright (`give_back_freed_memory`).
// Handed over, not given back outright, as they age: with both kinds of ageing set, the allocator gives back a
// freed block of 8 MiB and more (a 1080p picture) at once, and every picture of a frame is fetched afresh page by
// page (2,000 page faults each).
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the allocator reads this one name
extern "C" {
const char* malloc_conf = "background_thread:true,max_background_threads:1,dirty_decay_ms:1000,muzzy_decay_ms:-1";
}
#endif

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

#if KAVRO_JEMALLOC

namespace {

#define KAVRO_STRINGIFY_(x) #x
#define KAVRO_STRINGIFY(x) KAVRO_STRINGIFY_(x)
// Every arena at once, by the allocator's own index for "all".
constexpr const char* PURGE_ALL = "arena." KAVRO_STRINGIFY(MALLCTL_ARENAS_ALL) ".purge";
#undef KAVRO_STRINGIFY
#undef KAVRO_STRINGIFY_

}  // namespace

void give_back_freed_memory(const std::function<void()>& let_go) {
    if (let_go) let_go();
    // The calling thread's own cache of small blocks first, so that they are free in their heaps when these go back.
    (void)mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
    (void)mallctl(PURGE_ALL, nullptr, nullptr, nullptr, 0);
}

std::size_t heap_bytes() {
    // The allocator's figures are a snapshot, taken afresh by moving its epoch on.
    std::uint64_t epoch = 1;
    std::size_t size = sizeof(epoch);
    (void)mallctl("epoch", &epoch, &size, &epoch, size);
    std::size_t resident = 0;
    size = sizeof(resident);
    if (mallctl("stats.resident", &resident, &size, nullptr, 0) != 0) return 0;
    return resident;
}

bool gives_back_freed_memory() { return true; }

#else

void give_back_freed_memory(const std::function<void()>& let_go) {
    if (let_go) let_go();
    malloc_trim(0);
}

std::size_t heap_bytes() { return mallinfo2().arena; }

bool gives_back_freed_memory() { return false; }

#endif

}  // namespace kavro_os::memory

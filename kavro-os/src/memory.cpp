// Available memory from the kernel's own estimate.
#include "kavro_os/memory.h"

#include <malloc.h>

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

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

void hold_freed_memory() {
    // Blocks up to 32 MiB (the largest the allocator takes) come from its heaps and are reused there; a heap gives
    // memory back only when 256 MiB lie free at its end. A fixed setting also stops the allocator from moving
    // these limits as it goes.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace kavro_os::memory

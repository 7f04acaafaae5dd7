/*
 * Hands out rising numbers from 1; relaxed order suffices because only uniqueness matters.
 */
#include "detail/serial.h"

#include <atomic>

namespace kavro_text::detail {

std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kavro_text::detail

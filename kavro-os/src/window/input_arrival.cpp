/*
 * Hands out rising numbers that put key and pointer events in one order.
 */
#include "kavro_os/input_arrival.h"

#include <atomic>

namespace kavro_os::window {

std::uint64_t next_arrival() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kavro_os::window

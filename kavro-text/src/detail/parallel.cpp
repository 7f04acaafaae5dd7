#include "detail/parallel.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace kavro_text::detail {

void parallel_rows(std::size_t n, std::size_t work_per_row, const std::function<void(std::size_t, std::size_t)>& body) {
    // Below about a quarter of a million pixel visits the threads cost more than they save.
    constexpr std::size_t MIN_WORK = 1 << 18;
    std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    if (n * std::max<std::size_t>(work_per_row, 1) < MIN_WORK || threads <= 1 || n < 2) {
        body(0, n);
        return;
    }
    threads = std::min(threads, n);
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    std::size_t chunk = (n + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t) {
        std::size_t b = t * chunk;
        std::size_t e = std::min(n, b + chunk);
        if (b < e) {
            pool.emplace_back([&body, b, e] { body(b, e); });
        }
    }
    body(0, std::min(n, chunk));
}

}  // namespace kavro_text::detail

// Waiting on a condition in a test: checked every 10 ms up to a generous bound, never a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

namespace kavro_capture_testing {

/// Waits until `done` holds, checking every 10 ms, for at most `bound`.
template <class F>
bool wait_until(F done, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kavro_capture_testing

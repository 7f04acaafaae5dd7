// Waiting in the GUI tests for work on other threads: by time, never by a count of frames, since an idle frame is
// quick and on loaded cores the work takes seconds.
#pragma once

#include <chrono>
#include <thread>

namespace support {

/// Calls `frame()` until `done()` holds, pausing briefly between frames so that the preview's drawing and jobs go on;
/// false when it still does not hold after `limit`.
template <class Frame, class Done>
bool frames_until(Frame&& frame, Done&& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    return true;
}

}  // namespace support

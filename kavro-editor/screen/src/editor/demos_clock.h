#pragma once
// What the demos' starts (demos.cpp) and the shown demo's upkeep and drawing (demos_stage.cpp) share: the clock
// a demo runs on.

#include <chrono>
#include <optional>

#include "kavro_editor/editor/demos.h"

namespace kavro_editor::editor::demo_clock {

using Clock = std::chrono::steady_clock;

// Seconds from `started` to `now`; 0 without a start or with a clock that reads earlier.
inline double since(const std::optional<Instant>& started, Instant now) {
    if (!started || now < *started) return 0;
    return std::chrono::duration<double>(now - *started).count();
}

}  // namespace kavro_editor::editor::demo_clock

#pragma once
// The link work's log lines, shared by the reading and clipping of links (work.cpp) and the web-video reader's
// runs (work_reader.cpp): every line goes to the "link" target, with the time taken in milliseconds.

#include <chrono>
#include <string_view>

#include "kavro_editor/applog.h"

namespace kavro_editor::editor::link::work {

inline constexpr std::string_view LOG_TARGET = "link";

inline void link_log(applog::Level level, std::string_view message) { applog::record(level, LOG_TARGET, message); }

inline long long link_ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kavro_editor::editor::link::work

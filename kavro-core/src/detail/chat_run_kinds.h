// The rules of a saved chat's progress and song events, checked kind by kind by the event rules.
#pragma once

#include "kavro_core/chats.h"

namespace kavro_core::chats::kinds {

[[nodiscard]] bool run_ok(const json::Object& o);
[[nodiscard]] bool video_ok(const json::Object& o);
[[nodiscard]] bool lyric_settings_ok(const json::Object& o);
[[nodiscard]] bool lyric_lines_ok(const json::Object& o);
[[nodiscard]] bool lyric_video_ok(const json::Object& o);
[[nodiscard]] bool lyric_run_ok(const json::Object& o);

}  // namespace kavro_core::chats::kinds

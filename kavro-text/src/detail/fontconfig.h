// Fontconfig's one configuration for the whole process, shared by every font lookup of the text engine.
#pragma once

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace kavro_text::detail {

/// The configuration, loaded once (loading it scans the font folders) and held for the process's life.
[[nodiscard]] FcConfig* fc_config();

/// Held around lookups: fontconfig's configuration is not safe to query from two threads at once.
[[nodiscard]] std::mutex& fc_mutex();

}  // namespace kavro_text::detail

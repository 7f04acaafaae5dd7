// What the footage search of the auto-video run tells about a candidate.
#pragma once

#include <kavro_core/model/visual.h>

namespace kavro_run::search {

/// True for a candidate cut from a web video: its kept "source" is "youtube" or "dailymotion", or "web" for anything
/// but a still picture.
[[nodiscard]] bool is_web_clip(const kavro_core::model::Visual& visual);

}  // namespace kavro_run::search

// What the footage search of the auto-video run tells about a candidate.
#pragma once

#include <kavro_core/model/visual.h>

namespace kavro_run::search {

/// True for a web-video candidate: footage ("video") whose kept "source" is "web".
[[nodiscard]] bool is_web_clip(const kavro_core::model::Visual& visual);

}  // namespace kavro_run::search

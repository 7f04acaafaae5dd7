// The number helpers of the look readers, as the render library's own readers name them.
#pragma once

#include "kavro_core/look_num.h"

namespace kavro_render::detail {

namespace json = kavro_core::json;
using namespace kavro_core::look_num;

}  // namespace kavro_render::detail

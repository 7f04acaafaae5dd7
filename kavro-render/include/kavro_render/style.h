// A layer's style as the render library names it: the records and their readers live in the core library
// (`kavro_core::style`).
#pragma once

#include "kavro_core/style.h"

namespace kavro_render::style {

namespace json = kavro_core::json;
using namespace kavro_core::style;

}  // namespace kavro_render::style

// Layer geometry read from a clip's JSON, as the render library names it: the records and their readers live in
// the core library (`kavro_core::looks`).
#pragma once

#include "kavro_core/looks.h"

namespace kavro_render::looks {

namespace json = kavro_core::json;
using namespace kavro_core::looks;

}  // namespace kavro_render::looks

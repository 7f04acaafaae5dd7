// Writing key lists and static values back into a clip's JSON, as the render library names them.
#pragma once

#include "kavro_core/key_values/write.h"
#include "kavro_render/keys.h"

namespace kavro_render::keys {

namespace json = kavro_core::json;
// The clip's key values are worked out and written by the core.
using namespace kavro_core::key_values;

}  // namespace kavro_render::keys

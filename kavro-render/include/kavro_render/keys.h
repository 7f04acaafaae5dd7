// Keyframes of a clip's animated properties: reading a property's keys, evaluating them at a time, the catalogue
// of keyable names with their ranges and queries about key times, as the render library names them.
#pragma once

#include "kavro_core/key_values/props.h"

namespace kavro_render::keys {

namespace json = kavro_core::json;
// The clip's key values are worked out and written by the core.
using namespace kavro_core::key_values;

}  // namespace kavro_render::keys

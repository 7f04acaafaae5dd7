// A keyed clip resolved for one moment (`at_time`), one property's stored and shown values, the keyed colours and
// sizes of a graphic and the item form of an effect layer, as the render library names them.
#pragma once

#include "kavro_core/key_values/resolve.h"
#include "kavro_render/keys.h"

namespace kavro_render::keys {

namespace json = kavro_core::json;
// The clip's key values are worked out and written by the core.
using namespace kavro_core::key_values;

}  // namespace kavro_render::keys

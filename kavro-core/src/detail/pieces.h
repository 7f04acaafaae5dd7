// Parsing one JSON text: as a whole on the calling thread, or a large document's long lists in pieces on several.
#pragma once

#include "kavro_core/json.h"

#include <string_view>

namespace kavro_core::json::detail {

/// Parses `text` as one value on the calling thread, nesting at most `max_depth` deep.
[[nodiscard]] Read<Value> parse_whole(std::string_view text, int max_depth);

}  // namespace kavro_core::json::detail

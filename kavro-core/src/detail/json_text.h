// Writing one value as JSON text, shared by the whole-text writer and the text read in pieces.
#pragma once

#include "kavro_core/json.h"

#include <string>

namespace kavro_core::json::detail {

/// Appends `v` to `out`: compact when `indent` is 0, else indented by `indent` spaces per level from `depth`.
void append_value(std::string& out, const Value& v, int indent, int depth);

}  // namespace kavro_core::json::detail

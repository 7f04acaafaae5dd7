// The id of a hit written as JSON number text ("123", "12.5"), the form record ids carry.
#pragma once

#include "kavro_core/json.h"

#include <string>

namespace kavro_core::stock {

[[nodiscard]] inline std::string id_number_text(double id) { return json::to_text(json::num_value(id)); }

}  // namespace kavro_core::stock

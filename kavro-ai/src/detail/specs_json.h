#pragma once
// The tool table's text, built into the program from src/specs.json.

#include <string_view>

namespace kavro_ai::tools::detail {

extern const std::string_view SPECS_JSON;

}  // namespace kavro_ai::tools::detail

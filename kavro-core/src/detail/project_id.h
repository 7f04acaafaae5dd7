// The project id rule, kept with the project rules.
#pragma once

#include <string_view>

namespace kavro_core::validate {

/// 1 to 80 characters: a digit or lowercase letter first, then digits, lowercase letters or "-".
[[nodiscard]] bool is_project_id(std::string_view id);

}  // namespace kavro_core::validate

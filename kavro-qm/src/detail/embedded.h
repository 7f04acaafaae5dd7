#pragma once
// The engine's data files, compiled into the program (generated at configure time).

#include <string_view>

namespace kavro_qm::detail {

/// The program file: {"header", "vertex", "particleCap", "programs"}.
[[nodiscard]] std::string_view programs_json();
/// The primitive definitions: {"primitives", "categories"}.
[[nodiscard]] std::string_view primitives_json();

}  // namespace kavro_qm::detail

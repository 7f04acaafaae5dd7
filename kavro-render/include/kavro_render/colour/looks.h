// The built-in colour looks ("kavro:warm", "kavro:noir", …): colour formulas sampled once into 33-point tables
// that then behave like any LUT file.
#pragma once

#include "kavro_render/colour/lut.h"

#include <memory>
#include <optional>
#include <string_view>

namespace kavro_render::colour::looks {

/// A look's colour formula (name without the "kavro:" prefix) applied to a colour; none for an unknown name.
/// Results may leave 0..1; sampling clamps them.
[[nodiscard]] std::optional<lut::Rgb> formula(std::string_view name, const lut::Rgb& colour);

/// The shared table of a built-in look's filter id, sampled on first use and kept for the process; none for any
/// other id.
[[nodiscard]] std::shared_ptr<const lut::Lut> builtin_lut(std::string_view id);

/// The display label of a built-in look's filter id ("Teal & orange"); none for any other id.
[[nodiscard]] std::optional<std::string_view> look_name(std::string_view id);

}  // namespace kavro_render::colour::looks

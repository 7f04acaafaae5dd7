// Easing of motion progress: named curves, CSS cubic Bézier curves and steps.
#pragma once

#include "kavro_core/library/easing.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kavro_text::engine::easing {

// The stored easing is the core library record.
using kavro_core::library::easing::Bezier;
using kavro_core::library::easing::Easing;
using kavro_core::library::easing::Named;
using kavro_core::library::easing::Steps;

/// The CSS cubic-bezier timing curve from (0, 0) to (1, 1) at progress `p` (0 at or below 0, 1 at or above 1).
[[nodiscard]] double cubic_bezier(double x1, double y1, double x2, double y2, double p);
/// A named curve ("ease-in-out", "bounce-out", "spring" …) at `p`; none for a name not known (exact case).
[[nodiscard]] std::optional<double> named(std::string_view name, double p);
/// The eased progress; no easing, or an unknown name, eases out.
[[nodiscard]] double ease(const Easing* easing, double p);
/// An easing from JSON: a string names a curve, {"bezier": [x1, y1, x2, y2]} or {"steps": n}.
using kavro_core::library::easing::easing_of;

}  // namespace kavro_text::engine::easing

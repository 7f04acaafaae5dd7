#pragma once
// Time primitives: echo trails from earlier frames, and time remapping of the content under the effect.

#include "kavro_qm/effects/registry.h"

#include <optional>
#include <vector>

namespace kavro_qm::effects::prims::time {

[[nodiscard]] std::vector<PassSpec> echo(const Cx& cx);
/// Offsets of the earlier frames the echo reads, nearest first.
[[nodiscard]] std::optional<std::vector<double>> echo_taps(const Cx& cx);
[[nodiscard]] std::vector<PassSpec> none(const Cx& cx);
/// The moment, in seconds from the effect's start, whose picture is shown instead of the current one.
[[nodiscard]] double remap(const Cx& cx);

}  // namespace kavro_qm::effects::prims::time

// Transitions in the plan: which mix and easing a transition name selects, and how a planned cut becomes one side
// of a transition.
#pragma once

#include "kavro_core/json.h"
#include "kavro_render/plan.h"
#include "kavro_render/plan/cut.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_render::plan {

/// A progress curve over 0..1 (its input is clamped first).
using Easing = std::function<double(double)>;

/// The mix of a transition by name, with the cut's stored "params" laid over a library transition's own: a
/// library program with its uniforms and its easing, a built-in transition, or a plain cut for a name the library
/// does not know. Built-in transitions and cuts ease in and out.
[[nodiscard]] std::pair<TransitionMix, Easing> transition_mix(std::string_view name, const json::Value* params);

/// One side of a transition from a planned cut; the cut's missing name, if any, is appended to `missing`.
[[nodiscard]] Side side_of(CutDraw cut, std::vector<std::string>& missing);

}  // namespace kavro_render::plan

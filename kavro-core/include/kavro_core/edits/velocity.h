// Beat velocity ramps: a video cut gets a ready-made speed curve and a short hit effect where the curve slows down
// hardest, moved onto a music beat when one is close.
#pragma once

#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/effects.h"
#include "kavro_core/model.h"
#include "kavro_core/speed.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::velocity {

/// What the editor says when a ramp cannot be applied.
inline constexpr std::string_view NO_ROOM = "No room for the effect on this cut.";

/// The position (0 to 1) in the middle of the curve's steepest fall in speed; its first point when it never falls.
[[nodiscard]] double ramp_hit(const std::vector<speed::CurvePoint>& points);

/// The beat within 0.5 s of `target` and inside [lowest, highest] nearest to it (the earlier on a tie); none.
[[nodiscard]] std::optional<double> nearest_beat(const std::vector<double>& beats, double target, double lowest,
                                                 double highest);

/// The cut at `index` ramped with the preset "blur", "flash" or "shake": its curve set, and a hit effect added
/// from 0.15 s before to 0.35 s after the hit. None for an unknown preset, a cut that is not footage, no room for
/// the effect or a window under 0.1 s.
[[nodiscard]] std::optional<std::pair<lists::List<model::Item>, lists::List<kavro_core::effects::EffectClip>>>
apply_velocity(const lists::List<model::Item>& cuts, const lists::List<kavro_core::effects::EffectClip>& effects,
               const std::vector<double>& beats, std::size_t index, std::string_view preset, clip_speed::Timing timing,
               std::string effect_id, double latest_end);

}  // namespace kavro_core::edits::velocity

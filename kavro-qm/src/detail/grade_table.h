// The cache key of a grade's colour table, and the part of a grade such a table can hold.
#pragma once

#include "kavro_qm/grade/pack.h"

#include <optional>
#include <string>
#include <vector>

namespace kavro_qm::grade::pack {

/// "grade-table:" and a hash of the grade's numbers and curves: equal grades give equal keys.
[[nodiscard]] std::string table_key(const Packed& packed);
/// The colour steps of a switched-on grade alone, at full strength: the grade without its vignette and grain, which
/// read where and when a pixel lies. `colour_only`; none for a grade that is switched off.
[[nodiscard]] std::optional<Packed> colour_steps_of(const Packed& packed);
/// What a grade's vignette and grain read that stays the same over a frame, for a pass drawn at the frame's size
/// (`in.size`, the size the renderer draws a pass of no scale at) and time: two four-float terms, the vignette's
/// (distance scale from the centre, from the circle, the midpoint over the feather, the aspect squared) and the
/// grain's (cell size in pixels, the cells' offset along x and y, 0); zeros for a step the grade does not have.
[[nodiscard]] std::vector<float> placed_terms(const Packed& packed, const effects::FrameInput& in);
/// Gives a pass of "filterTable" over the table of `colour_steps_of` a grade the grade's vignette, grain and strength.
void add_placed_steps(const Packed& packed, const effects::FrameInput& in, effects::PassSpec& pass);

}  // namespace kavro_qm::grade::pack

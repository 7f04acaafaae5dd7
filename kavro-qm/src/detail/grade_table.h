// The cache key of a grade's colour table, and the part of a grade such a table can hold.
#pragma once

#include "kavro_qm/grade/pack.h"

#include <optional>
#include <string>

namespace kavro_qm::grade::pack {

/// "grade-table:" and a hash of the grade's numbers and curves: equal grades give equal keys.
[[nodiscard]] std::string table_key(const Packed& packed);
/// The colour steps of a switched-on grade alone, at full strength: the grade without its vignette and grain, which
/// read where and when a pixel lies. `colour_only`; none for a grade that is switched off.
[[nodiscard]] std::optional<Packed> colour_steps_of(const Packed& packed);
/// Gives a pass of "filterTable" over the table of `colour_steps_of` a grade the grade's vignette, grain and strength.
void add_placed_steps(const Packed& packed, effects::PassSpec& pass);

}  // namespace kavro_qm::grade::pack

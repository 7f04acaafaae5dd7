// The cache key of a grade's colour table.
#pragma once

#include "kavro_qm/grade/pack.h"

#include <string>

namespace kavro_qm::grade::pack {

/// "grade-table:" and a hash of the grade's numbers and curves: equal grades give equal keys.
[[nodiscard]] std::string table_key(const Packed& packed);

}  // namespace kavro_qm::grade::pack

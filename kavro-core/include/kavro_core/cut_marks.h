// Weak cuts: main-track cuts whose picture is missing or was marked weak.
#pragma once

#include "kavro_core/model.h"

namespace kavro_core::cut_marks {

/// True for a cut that is not a gap and either has no visual, keeps "weak": true, or whose visual keeps a
/// "vision" object with "keep": false. A gap is never weak.
[[nodiscard]] bool is_weak_cut(const model::Item& cut);

}  // namespace kavro_core::cut_marks

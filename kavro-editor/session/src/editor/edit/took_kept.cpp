// What the newest undo steps took, by their index in the undo list.
#include "kavro_editor/editor/edit/took_kept.h"

#include <algorithm>

namespace kavro_editor::editor::edit {

void TookKept::keep(std::size_t step, Took took) {
    std::erase_if(kept_, [&](const auto& kept) { return kept.first >= step; });
    if (took.empty()) {
        return;
    }
    if (kept_.size() >= KEPT_TOOK) {
        kept_.erase(kept_.begin());
    }
    kept_.emplace_back(step, std::move(took));
}

Took TookKept::since(std::size_t mark) const {
    Took took;
    for (const auto& [step, kept] : kept_) {
        if (step >= mark) {
            took.add(kept);
        }
    }
    return took;
}

}  // namespace kavro_editor::editor::edit

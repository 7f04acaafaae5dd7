#pragma once
// What the newest undo steps took from the layers, sounds and captions, kept for the answers about those steps and
// for a step folded from several, which says all they took.

#include <cstddef>
#include <utility>
#include <vector>

#include "kavro_editor/editor/edit/took.h"

namespace kavro_editor::editor::edit {

/// Steps whose took is kept.
inline constexpr std::size_t KEPT_TOOK = 8;

/// What the newest undo steps took, by the step's index in the undo list (oldest first, at most `KEPT_TOOK`): the
/// transaction keeps it for each step it records or merges into, and a step folded from several gathers theirs.
class TookKept {
  public:
    /// Keeps what the undo step at `step` took, in place of what was kept for it or any later step.
    void keep(std::size_t step, Took took);
    /// What the steps from `mark` on took, gathered (as a fold of them into one step takes it).
    [[nodiscard]] Took since(std::size_t mark) const;

  private:
    std::vector<std::pair<std::size_t, Took>> kept_;
};

}  // namespace kavro_editor::editor::edit

#pragma once
// Clip tools that work on every picked layer and music clip at once.

#include <cstddef>
#include <optional>

#include "kavro_core/edits/trim_together.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::clip_tools {

/// The picked clips trimmed together, and how many of them changed.
struct Together {
    kavro_core::edits::trim_together::Trimmed lists;
    std::size_t changed = 0;
};

/// With more than one layer or music clip picked, the layers and music clips with `edge` of each picked clip whose
/// edge lies at `old_time` (within half a frame) moved to `new_time`. None when fewer than two clips would change
/// (the one clip is then trimmed alone). A drag's live preview shows it; `trim_picked_together` makes it.
[[nodiscard]] std::optional<Together> picked_trim(const EditorState& state, double old_time, double new_time,
                                                  kavro_core::edits::trim_together::Edge edge);

/// `picked_trim` as one undo step, "Trimmed {} clips together", and true; false when it gives none (nothing
/// changes, and the caller then trims the one clip alone).
bool trim_picked_together(EditorState& state, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge);

}  // namespace kavro_editor::editor::clip_tools

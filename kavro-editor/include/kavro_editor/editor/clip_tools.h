#pragma once
// Clip tools that work on every picked layer and music clip at once.

#include "kavro_core/edits/trim_together.h"
#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::clip_tools {

/// With more than one layer or music clip picked, moves `edge` of each picked clip whose edge lies at `old_time`
/// (within half a frame) to `new_time`. When more than one clip changed that is one undo step, "Trimmed {} clips
/// together", and true; otherwise nothing changes and false (the caller then trims the one clip alone).
bool trim_picked_together(EditorState& state, double old_time, double new_time,
                          kavro_core::edits::trim_together::Edge edge);

}  // namespace kavro_editor::editor::clip_tools

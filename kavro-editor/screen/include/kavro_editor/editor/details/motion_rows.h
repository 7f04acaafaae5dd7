#pragma once
// The text motions of the library as rows to choose from: an "In motion" list and a "Loop" list, each starting
// with "None", the chosen one marked. Titles and live shapes keep the same motion slots and share these rows.

#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

/// A motion picked in the rows: which slot, the slot's new value (null takes the slot off) and the motion's name.
struct MotionPick {
    bool loop = false;
    kavro_core::json::Value slot;
    std::string name;
};

/// The rows at (x, y), `w` wide, with the motions `in_id` and `loop_id` marked; row ids are keyed ("{key}-in" or
/// "{key}-loop", name). Sets `pick` when a row other than the marked one was clicked; the height used.
float motion_rows(const ui::Ui& ui, const tokens::Ed& ed, std::string_view key, const std::optional<std::string>& in_id,
                  const std::optional<std::string>& loop_id, float x, float y, float w,
                  std::optional<MotionPick>& pick);

}  // namespace kavro_editor::editor::details

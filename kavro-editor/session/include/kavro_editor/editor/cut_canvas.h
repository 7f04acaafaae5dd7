#pragma once
// What a main-track cut shows behind its picture instead of the project's background: black, a colour, a blurred
// copy of itself or a picture, as editing actions of the session. Each change is one undoable step.

#include <cstddef>
#include <optional>
#include <string_view>

#include "kavro_core/looks.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::cut_canvas {

/// The cut's own canvas; none when it shows the project's background (or the cut is gone).
[[nodiscard]] std::optional<kavro_core::looks::Canvas> canvas_of_cut(const Session& s, std::size_t index);
/// Gives cut `index` the canvas (none: the project's background), labelled "Canvas"; repeats with the same
/// `merge_key` (the control) fold into one step.
bool set_cut_canvas(Session& s, std::size_t index, const std::optional<kavro_core::looks::Canvas>& canvas,
                    std::string_view merge_key);
/// Gives every cut with a picture the canvas (none: takes it off) as one step "Canvas on every cut".
bool apply_canvas_to_all(Session& s, const std::optional<kavro_core::looks::Canvas>& canvas);

}  // namespace kavro_editor::editor::cut_canvas

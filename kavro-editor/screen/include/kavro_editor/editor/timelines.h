#pragma once
// What the editor tells of the project's named timelines.

#include <optional>
#include <string>

#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::timelines {

/// The open timeline's name when the project has two or more timelines; none otherwise.
[[nodiscard]] std::optional<std::string> open_name(const EditorState& state);

}  // namespace kavro_editor::editor::timelines

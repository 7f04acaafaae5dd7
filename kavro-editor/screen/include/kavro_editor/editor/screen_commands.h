#pragma once
// The commands of the editor screen: play and the shuttle, the timeline's zoom and rows, the player's zoom and
// rulers, the side tabs, the context menu and Escape. They join the session's editing commands in the editor's
// one command table, as closures over the screen's own state.

#include "kavro_editor/editor/commands.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::screen_commands {

/// Adds the screen's commands to `table`; they act on `state`, which must outlive the table.
void add(commands::Table& table, EditorState& state);

}  // namespace kavro_editor::editor::screen_commands

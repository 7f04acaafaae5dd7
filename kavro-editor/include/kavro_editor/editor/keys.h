#pragma once
// Editor commands by key. This build binds the commands of the edit transaction and of splitting: undo, redo,
// split at the playhead, split every track, and the select and blade tools, each by its default key.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::keys {

/// The action a key combination (as `kavro_os::window::Context::pressed_keys` names it) runs, if any:
/// "undo" (Mod+KeyZ), "redo" (Mod+Shift+KeyZ), "split" (Mod+KeyB), "splitAll" (Mod+Shift+KeyB), "selectTool"
/// (KeyA), "bladeTool" (KeyB).
[[nodiscard]] std::optional<std::string_view> action_for(std::string_view combo);

/// Runs one action on the editor; an unknown action does nothing.
void run(EditorState& state, std::string_view action);

/// Runs the actions of the keys pressed in this frame, in order. The caller skips it while a text field holds
/// the keyboard.
void handle(EditorState& state, std::span<const std::string> pressed);

}  // namespace kavro_editor::editor::keys

#pragma once
// Editor commands by key: undo and redo, splitting, deleting, selecting, the magnet, markers, the in and out
// points and the playhead's steps between cut points and cuts, and the select and blade tools, each by its
// default key.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_editor/editor/state.h"

namespace kavro_editor::editor::keys {

/// Runs one action on the editor; an unknown action does nothing. The copy and cut actions answer the text to
/// put on the system clipboard (what was copied, as said to the user).
std::optional<std::string> run(EditorState& state, std::string_view action);

/// Runs the actions of the keys pressed in this frame, in order. The caller skips it while a text field holds
/// the keyboard.
/// The last clipboard text an action answered, if any.
std::optional<std::string> handle(EditorState& state, std::span<const std::string> pressed);

}  // namespace kavro_editor::editor::keys

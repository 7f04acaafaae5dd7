#pragma once
// The commands that use an item of the editor's tabs by its id, as a click on its tile or its row does: an effect,
// a filter, a library sound or a sound file, a caption style, the captions' look and listening to the speech. They
// join the editor's one command table, so that outside callers go through the same rows as the tabs' own clicks.

#include "kavro_editor/editor/commands.h"

namespace kavro_editor::editor {
class EditorState;
}

namespace kavro_editor::editor::use_rows {

/// Adds the rows to `table`, over `state`, which must outlive the table:
/// "useEffect:<id>", "useFilter:<id>", "addLibrarySound:<music|sound>:<id>", "addSoundFile:<music|sound>:<path>",
/// "captionStyle:<id>", "captionLook:<JSON of on, y, x, size, text_color, highlight_color>" (each on the shown
/// caption track) and "hearSpeech:<language>:<fast|better>" (the main captions).
void add(commands::Table& table, EditorState& state);

}  // namespace kavro_editor::editor::use_rows

#pragma once
// The key commands of the pages outside the editor: the command palette, closing what is open, a new project, and
// renaming, duplicating, exporting or trashing the project under the pointer or the selection.

#include <span>
#include <string>

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::keys {

/// Runs the commands of this frame's keys ("Mod+" is Control here). Call once per frame before drawing a page
/// other than the editor.
void handle(app::KavroApp& app, std::span<const std::string> pressed);

}  // namespace kavro_editor::keys

#pragma once
// The application's rows of the command table: what needs no open project (a new project, the settings, about,
// the trash, the templates …) or the application around the editor (import, export, back to Home). The menu bar and
// the command palette run them by id; the application keeps them in a table of its own for the pages outside the
// editor and adds them to the open editor's table, so that every caller looks every command up in one table.

#include "kavro_editor/editor/commands.h"

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::app::app_commands {

/// Adds the application's commands to `table`; they act on `app`, which must outlive the table.
void add(editor::commands::Table& table, KavroApp& app);

}  // namespace kavro_editor::app::app_commands

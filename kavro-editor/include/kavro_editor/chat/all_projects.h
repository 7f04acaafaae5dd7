#pragma once
// The assistant's page of all projects: every listed project as a card, newest first; a card opens the project's
// latest chat.

#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::all_projects {

/// The grid's columns for a content width: 2 below 820 points, else 3.
[[nodiscard]] int columns(float content_width);

/// Draws the page over the content rectangle `rect`, with the chat dialogs over it.
void page(app::KavroApp& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect);

}  // namespace kavro_editor::chat::all_projects

#pragma once
// The assistant's page of all projects: every listed project as a card, newest first; a card opens the project's
// latest chat.

#include <string>
#include <string_view>

#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::all_projects {

/// The grid's columns for a content width: 2 below 820 points, else 3.
[[nodiscard]] int columns(float content_width);

/// What "From my account" says without a signed-in account.
inline constexpr std::string_view SIGN_IN_FIRST = "Sign in to your Kavro account to see the projects kept on it.";

/// How a project's account backup stands, as its card says it; empty while the backup does not run.
[[nodiscard]] std::string cloud_line(const services::Cloud& cloud, std::string_view id);

/// Draws the page over the content rectangle `rect`, with the chat dialogs over it.
void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect);

}  // namespace kavro_editor::chat::all_projects

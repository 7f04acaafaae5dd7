#pragma once
// The chat screens' small modal dialogs ("New project", "Restore points", "Projects on your account", a new name,
// "Move to", the question before a chat is deleted) over a blurred backdrop, and the menu of a sidebar row. The
// row menu's actions are commands of the application's table (chat/rows.h), as are a new project and a restore
// point brought back; the account's projects still say in a toast that they come later.

#include <string_view>
#include <vector>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::dialogs {

/// One item of a row menu.
struct MenuItem {
    std::string_view icon, label;
    bool separator = false;  ///< a rule stands above it
};
/// The items of a project row's menu (`has_video`: "Open in editor" first) or of a chat row's; a pinned row
/// offers "Unpin" in place of "Pin".
[[nodiscard]] std::vector<MenuItem> menu_items(bool project, bool has_video, bool pinned = false);

/// The open dialog over the page, if any; applies what was chosen in it.
void draw(AppSide& app, screens::ChatUi& state, const ui::Ui& ui);

/// The open row menu, if any; runs the chosen item.
void row_menu(AppSide& app, screens::ChatUi& state, const ui::Ui& ui);

/// Paints the dimmed, blurred screen and an empty card `width` × `height` centred on it; the card, and whether the
/// screen beside it was clicked.
struct Framed {
    ui::Rect card;
    bool backdrop_clicked = false;
};
Framed frame(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& screen, float width, float height);
/// The dialog's heading and its close button; true when the close button was clicked.
bool title(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& card, std::string_view text);

}  // namespace kavro_editor::chat::dialogs

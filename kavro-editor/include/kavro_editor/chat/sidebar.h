#pragma once
// The left column of the assistant's home page: the search box, the projects with their chats, the chats of no
// project, and the two usage-limit cards at the bottom. It keeps no state of its own: what it changes lives in
// `ChatUi`.

#include <optional>
#include <string_view>

#include "kavro_editor/chat/faces.h"
#include "kavro_editor/chat/live.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::sidebar {

/// The sidebar's width in points.
inline constexpr float WIDTH = 272;

/// Draws the whole sidebar over `rect` for one frame.
void panel(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect);

/// A section header at `top` between `left` and `right`, with an optional action button (icon, label); the top of
/// the first row below it. `acted` is set when the action was clicked.
float section(const ui::Ui& ui, const theme::Palette& p, std::string_view title,
              std::optional<std::pair<std::string_view, std::string_view>> action, float left, float right, float top,
              bool* acted);

/// One chat row at `top`; `project` is its project's index (none for a chat of no project). Its bottom.
float chat_row(screens::ChatUi& state, const ui::Ui& ui, const theme::Palette& p, const live::Chat& chat,
               std::optional<std::size_t> project, float left, float right, float top, float indent);

/// One limits card at `top`; its bottom.
float limits(const ui::Ui& ui, const theme::Palette& p, faces::Faces& faces, std::string_view title,
             const std::vector<live::Limit>& rows, float left, float right, float top);

/// The height of the limits area for the two cards' rows.
[[nodiscard]] float limits_height(std::size_t chatgpt_rows, std::size_t claude_rows);

/// The right-hand text of a limit row: "46% · note", "Limit reached · note", or the note.
[[nodiscard]] std::string limit_text(const live::Limit& row);

/// Whether `text` contains `query` (already trimmed and lower-cased), compared lower-cased.
[[nodiscard]] bool matches(std::string_view text, std::string_view query);

}  // namespace kavro_editor::chat::sidebar

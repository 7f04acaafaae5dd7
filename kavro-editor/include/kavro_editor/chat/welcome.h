#pragma once
// The assistant's welcome page, shown while no chat is open: the greeting, the composer a new chat begins in, the
// start chips and the recent projects; and the letter box that stands in for a missing project picture.

#include <string>
#include <string_view>

#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::chat {
class AppSide;
}

namespace kavro_editor::chat::screens {
struct ChatUi;
}

namespace kavro_editor::chat::welcome {

/// The greeting for a local hour: "Good morning" (5–11), "Good afternoon" (12–16), "Good evening" (17–20), else
/// "Hello".
[[nodiscard]] std::string_view greeting(int hour);

/// The letter a project's letter box shows: its first letter or digit (any script), upper-cased; empty when it
/// has none.
[[nodiscard]] std::string letter_of(std::string_view name);

/// Paints the letter box of a project named `name` over `rect`.
void thumb_box(const ui::Ui& ui, const theme::Palette& p, const ui::Rect& rect, std::string_view name);

/// Draws the welcome page over the content rectangle `rect`.
void page(AppSide& app, screens::ChatUi& state, const ui::Ui& ui, const ui::Rect& rect);

}  // namespace kavro_editor::chat::welcome

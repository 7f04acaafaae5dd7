#pragma once
// The fields and buttons the account's settings pages (account_pages.cpp, security_page.cpp) are drawn with.

#include <string>
#include <string_view>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::page_widgets {

/// A small button at (x, y) of its label's width; `clicked` when clicked while enabled. Its width.
float small_button(const ui::Ui& ui, const theme::Palette& p, std::string_view label, float x, float y, bool enabled,
                   bool& clicked, widgets::ButtonKind kind = widgets::ButtonKind::Plain);
/// A labelled one-line field editing `text` (hidden when `secret`); the height it takes.
float page_field(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, std::string_view label, std::string& text,
                 bool secret, float x, float y, float width);
/// The first visit of a page in a sign-in starts what it shows.
void ask_pages(AccountUi& a, int page);
/// The account's last error as a paragraph; the height it takes (none without an error).
float error_line(AccountUi& a, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width);

}  // namespace kavro_editor::account::page_widgets

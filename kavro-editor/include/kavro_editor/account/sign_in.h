#pragma once
// The sign-in screen (password, e-mailed code, new account, confirming the address, password reset and the
// two-step forms), the offline pill, and the Account and Security pages of the settings sheet.

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/services.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::account {

/// Draws the sign-in screen over `screen` and starts the calls its buttons ask for.
void sign_in_screen(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, const ui::Rect& screen);

/// The text of the offline pill.
inline constexpr std::string_view OFFLINE_PILL = "Offline — signed in on this computer";
/// The pill shown at the top of `rect` while the user is signed in on a session the server could not confirm.
void offline_pill(const ui::Ui& ui, bool night, const ui::Rect& rect);

/// The settings sheet's Account page at (x, y), `width` wide; its height.
/// `cloud` is the account backup, whose switch and space used the page shows while it runs.
float account_page(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width,
                   services::Cloud& cloud);
/// The settings sheet's Security page (password, two-step verification, signed-in computers); its height.
float security_page(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, float x, float y, float width);

/// The account menu under the account photo `anchor` while `account.menu_open`: who is signed in, the Account,
/// Security and Keys pages, and signing out. A click outside it and the photo closes it.
void account_menu(AccountUi& account, const ui::Ui& ui, const theme::Palette& p, const ui::Rect& anchor,
                  services::Sheets& sheets);

}  // namespace kavro_editor::account

#pragma once
// The settings sheet as far as this build has it: its Shortcuts page, where keys are changed. Other pages are not
// in this build; asking for them shows nothing. Opened through `services::Sheets::open_settings`.

#include <memory>
#include <optional>

#include "kavro_editor/account/prefs_pages.h"
#include "kavro_editor/services.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {
class KavroApp;
}

namespace kavro_editor::account {

/// The page number of the Shortcuts page.
inline constexpr int SHORTCUTS_PAGE = 2;

class SettingsSheet final : public services::Sheets {
  public:
    void open_settings(int page) override;
    void toggle_guide() override {}
    void open_palette(std::string_view) override {}
    void toggle_account_menu() override {}

    /// The page shown; none while the sheet is closed.
    [[nodiscard]] std::optional<int> page() const { return page_; }
    void close();
    /// Draws the sheet over `screen` while it is open: records a key for the box being changed, applies the
    /// page's acts to the user's keymap, installs it and saves it in the preferences.
    void draw(app::KavroApp& app, const ui::Ui& ui, const ui::Rect& screen);

    prefs_pages::KeysUi keys;

  private:
    std::optional<int> page_;
    float scrolled_height_ = 0;
};

}  // namespace kavro_editor::account

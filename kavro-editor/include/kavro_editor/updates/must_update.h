#pragma once
// The blocking screen "Update Kavro to go on": shown in place of every page while the server's update rules say
// the running version is below the lowest one it still serves. There is no way past it but a newer version.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/ui.h"

namespace kavro_editor::updates {
class Updates;
}

namespace kavro_editor::updates::ui {

using Ui = kavro_editor::ui::Ui;
using Rect = kavro_editor::ui::Rect;

/// The screen's first paragraph for the running `version`.
[[nodiscard]] std::string must_update_lead(std::string_view version);

/// Draws the screen over `screen`: the rules' `message` (trimmed; none when blank) and the updater's status line;
/// "Check again" asks `front` for a check (asking the rules again too) unless one runs; a newer version the check
/// found with its download address offers "Download" beside it, and a staged update "Restart to update", installed at
/// quit while `busy` (work still running). `unopened` (none when empty) is said under the buttons: that the last
/// "Download" found nothing to open its address. The result is the download address when "Download" was clicked.
[[nodiscard]] std::optional<std::string> must_update(Updates& front, const Ui& ui, const Rect& screen,
                                                     std::string_view message, bool busy,
                                                     std::chrono::steady_clock::time_point shown_since,
                                                     std::string_view unopened = {});

}  // namespace kavro_editor::updates::ui

#pragma once
// The right panel of the editor (the gap card, the selection's details, or the project's details with their foot
// buttons) and the history panel of saved versions that the left panel shows on the History tab.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct Services;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

struct Parts;

/// What the project details asked for in this frame.
struct DetailsAsk {
    bool show_folder = false;
    bool back_up = false;  ///< "Back up again" of a project deleted from the account
};

/// The project's account backup as the details show it.
struct AccountRow {
    std::string words;
    bool deleted_from_account = false;  ///< offers "Back up again"
};

/// The project's details inside `area`: name, folder, save state, account state, aspect ratio, resolution and frame
/// rate. Changes nothing itself.
DetailsAsk project_details(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, const Session& session,
                           const AccountRow& account);

/// The saved versions inside `area` as a column of rows, newest first, the current one marked (none while `saving`)
/// and a "Revert" button on every other row. The id of the version whose "Revert" was clicked.
std::optional<std::string> history_list(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, bool saving,
                                        std::span<const edit::Version> versions, std::size_t current);

/// The right panel in region `d`: the gap card while the one picked cut is a gap, else the details of the selection
/// (see `details::details`), else the project details with the "Modify" button.
void right_panel(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& d, Session& session,
                 const Parts& parts);
/// The history panel in region `l` (the left panel's History tab); a chosen version is reverted to.
void history_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& l, Session& session);

}  // namespace kavro_editor::editor::details

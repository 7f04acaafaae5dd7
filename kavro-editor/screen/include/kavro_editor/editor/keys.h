#pragma once
// Editor commands by key. `handle` runs once per frame before the editor screen is drawn: it turns this frame's
// key presses into action ids through the keymap in force, takes the presses it used out of the input (widgets
// drawn later never see them) and runs the ids through `run`, which looks each up in the editor's command table:
// the menu bar and outside tools (`run_action`) go through the same rows, so a key, a menu item and a tool call of
// one action do the same thing.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keymap.h"

namespace kavro_os::window {
class Context;
}
namespace kavro_editor::editor {
class Session;
struct Services;
struct PsDraft;
struct ScreenLayout;
namespace link {
struct LinkUi;
}
struct TimelinesUi;
namespace menus {
struct OpenMenu;
}
namespace export_window {
struct ExportWin;
}
namespace player_row {
struct PlayerUi;
}
namespace details {
struct DetailsUi;
}
namespace timeline {
struct View;
}
namespace captions {
struct CaptionsUi;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::keys {

/// The actions that touch the clipboard; each runs at most once per frame however often it was pressed.
inline constexpr std::string_view CLIPBOARD_ACTIONS[] = {"cut",       "copy",       "paste",      "pasteLook",
                                                         "copyAttrs", "pasteAttrs", "pasteInsert"};

/// What the key dispatch works with of the open editor: the session and the command table the keys run through,
/// and the windows, menus and tools that keep the keys for themselves while they are open. Built by the editor
/// state for one use; it must not outlive the editor.
struct Parts {
    Session& session;
    const commands::Table& commands;
    player_row::PlayerUi& player;  ///< its menus keep the keys; Escape leaves the full-screen view it asked for
    bool& font_list_drawn;         ///< the Text tab's font list was drawn in the last frame (it takes Escape)
    bool shortcuts_open = false;   ///< the keyboard shortcuts window is open
    bool recorder_open = false;    ///< the record-screen panel or its permissions card is open (they take Escape)
    const std::optional<PsDraft>& project_settings;             ///< the project settings dialog, while open
    const std::optional<export_window::ExportWin>& export_win;  ///< the export window (keys pass while backgrounded)
    const std::optional<menus::OpenMenu>& open_menu;            ///< the timeline's context menu, while open
    const ScreenLayout& layout;                                 ///< its layout menu, while open
    const link::LinkUi& link;                                   ///< the link window, while open
    const details::DetailsUi& details;                          ///< the crop and trim windows
    const timeline::View& timeline;                             ///< the timeline's menus, link window and delete ask
    const TimelinesUi& timelines;                               ///< the timelines' menus, rename and delete ask
    const captions::CaptionsUi& captions;                       ///< the Captions tab's language row
};
/// The key parts of the open project's editor; none when no project is open.
[[nodiscard]] std::optional<Parts> open_parts(const Services& host);

/// The presses of one frame that have an action: the actions to run in order (repeated clipboard actions
/// dropped) and the indexes of the presses used, ascending.
struct Plan {
    std::vector<std::string_view> actions;
    std::vector<std::size_t> used;
};
/// Looks the presses of a frame (combinations, in order) up in `keymap`. The ids point into the key table.
[[nodiscard]] Plan plan(const keymap::Keymap& keymap, std::span<const std::string> pressed);

/// Whether an editor window, menu or tool that keeps the keys for itself is open (key dispatch is off).
[[nodiscard]] bool blocked(const Parts& parts);

/// Runs one action on the editor; `now` is the toolkit's clock of this frame in seconds (a menu opened by key
/// ignores presses older than it). An unknown action and "export" (the caller opens the export window) do
/// nothing. The copy and cut actions answer the text to put on the system clipboard when they copied.
std::optional<std::string> run(const Parts& parts, std::string_view action, double now = 0);

/// The presses of this frame in `window` run on the editor: the actions bound to them run in order through
/// `run`, the presses used leave the input, the last copy text goes to the system clipboard. True when the
/// export key was among them (the caller opens the export window once).
bool dispatch(const Parts& parts, kavro_os::window::Context& window, double now);

/// The key dispatch of one frame of the editor: does nothing while a text field holds the keyboard or a window
/// of the editor keeps the keys; otherwise runs the actions of this frame's presses, takes the presses used out
/// of `window`'s input, puts a copy's text on the system clipboard and opens the export window once when its key
/// was pressed.
void handle(const Services& host, kavro_os::window::Context& window);

/// What an action run from outside came to: the clipboard text of a copy or cut, and what the editor said.
using Done = commands::Done;
/// Runs an action for an outside caller (the assistant's tools): refused, with one sentence, when no project is
/// open, the id is not in the key table, the action is not in this build, or the editor refused it (its own
/// message). "export" opens the export window. A returned clipboard text is already on the system clipboard
/// when `window` is given.
[[nodiscard]] tl::expected<Done, commands::CommandError> run_action(const Services& host, std::string_view action,
                                                                    kavro_os::window::Context* window);

}  // namespace kavro_editor::editor::keys

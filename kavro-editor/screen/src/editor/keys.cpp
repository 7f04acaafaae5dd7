/*
 * Turns the keys pressed in a frame into editor actions. handle decides whether the editor may
 * have the keys at all, going through the cases in a fixed order, and then lets dispatch map them
 * with plan, take them from the window and run their commands. Export has no command in the table,
 * so dispatch only reports it and handle opens the export window once the other actions have run.
 * run_action is a second way in, by action id, and passes none of the checks that handle makes.
 */
#include "kavro_editor/editor/keys.h"
#include "kavro_core/frame_grid.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/export_win.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/screen_layout.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/timelines_ui.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor::keys {
namespace {

bool is_clipboard(std::string_view id) {
    return std::find(std::begin(CLIPBOARD_ACTIONS), std::end(CLIPBOARD_ACTIONS), id) != std::end(CLIPBOARD_ACTIONS);
}

}  // namespace

// Keeps two lists that can differ in length: used holds the index of each press that maps to an
// action, in rising order, and actions holds what to run. A clipboard action enters actions once
// however often it was pressed, while other actions repeat. Two presses of one clipboard key at
// indices 0 and 2 give used {0, 2} and one action.
Plan plan(const keymap::Keymap& keymap, std::span<const std::string> pressed) {
    Plan out;
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        const auto action = keymap.action_for(pressed[i]);
        if (!action) {
            continue;
        }
        out.used.push_back(i);
        if (is_clipboard(*action) && std::find(out.actions.begin(), out.actions.end(), *action) != out.actions.end()) {
            continue;
        }
        out.actions.push_back(*action);
    }
    return out;
}

// True while a menu, question or window holds the editor's shortcuts back. An export window counts
// only while it is not in the background, so editing goes on during a background export.
bool blocked(const Parts& parts) {
    const timeline::View& view = parts.timeline;
    return parts.project_settings || parts.shortcuts_open || parts.recorder_open ||
           (parts.export_win && !parts.export_win->background) || parts.player.ratio_menu_open ||
           parts.player.quality_menu_open || parts.open_menu || parts.layout.layout_menu_at ||
           parts.session.attr_paste || parts.link.open || parts.details.crop.open || parts.details.trim.open ||
           view.axis_menu || view.link_menu || view.link_window || view.heads.delete_ask || parts.timelines.menu ||
           parts.timelines.rename || parts.timelines.delete_ask || parts.timelines.media_menu ||
           language_row_open(parts.captions.languages);
}

// Gives the text the command wants on the clipboard. An unknown id, a failed command and a command
// without text all come back as nullopt.
std::optional<std::string> run(const Parts& parts, std::string_view action, double now) {
    if (parts.commands.find(action) == nullptr) {
        return std::nullopt;  // "export" and ids outside the table
    }
    auto done = parts.commands.run(parts.session, action, {now, {}});
    return done ? std::move(done->clipboard) : std::nullopt;
}

bool dispatch(const Parts& parts, kavro_os::window::Context& window, double now) {
    const std::vector<std::string> pressed = window.pressed_keys();
    if (pressed.empty()) {
        return false;
    }
    const Plan todo = plan(keymap::current(), pressed);
    // Taken from the highest index down, so that removing one key does not shift the indices still
    // to be taken. The keys go before the actions run, whatever the commands then return.
    for (auto i = todo.used.rbegin(); i != todo.used.rend(); ++i) {
        window.take_key(*i);
    }
    std::optional<std::string> copied;
    bool export_asked = false;
    for (const std::string_view action : todo.actions) {
        if (action == "export") {
            export_asked = true;
        } else if (auto text = run(parts, action, now)) {
            // With several texts in one frame the last one wins, and the clipboard is written once
            // after the loop.
            copied = std::move(text);
        }
    }
    if (copied) {
        window.set_clipboard_text(*copied);
    }
    return export_asked;
}

void handle(const Services& host, kavro_os::window::Context& window) {
    const std::optional<Parts> parts = open_parts(host);
    // A font list drawn in the last frame closes on Escape itself; the selection stays.
    const bool font_list = parts && std::exchange(parts->font_list_drawn, false);
    // The font list flag has been cleared by now, even when this returns, so it cannot swallow an
    // Escape in a later frame.
    if (!parts || ui::keyboard_taken() || host.sheets.settings_page()) {
        return;
    }
    const std::vector<std::string> pressed = window.pressed_keys();
    if (font_list && std::find(pressed.begin(), pressed.end(), "Escape") != pressed.end()) {
        return;
    }
    // A slider of the details panel holding the keyboard steps with the arrows; they are not the playhead's then.
    if (inspector::slider_holds_arrows() && std::any_of(pressed.begin(), pressed.end(), [](const std::string& k) {
            return k.find("Arrow") != std::string::npos;
        })) {
        return;
    }
    // Tested before blocked(), so the settings open over an open menu or card too. Only this key
    // is taken, and no other shortcut of the frame runs.
    if (const auto comma = std::find(pressed.begin(), pressed.end(), "Mod+Comma"); comma != pressed.end()) {
        window.take_key(static_cast<std::size_t>(comma - pressed.begin()));
        host.sheets.open_settings(1);
        return;
    }
    if (blocked(*parts)) {
        return;
    }
    // Escape leaves full screen before the keymap sees it, so an action bound to Escape does not
    // run in the same frame.
    if (parts->player.full_screen_wanted) {
        if (const auto esc = std::find(pressed.begin(), pressed.end(), "Escape"); esc != pressed.end()) {
            window.take_key(static_cast<std::size_t>(esc - pressed.begin()));
            parts->player.full_screen_wanted = false;
            return;
        }
    }
    if (dispatch(*parts, window, ImGui::GetTime())) {
        export_window::open(host);
    }
}

tl::expected<Done, commands::CommandError> run_action(const Services& host, std::string_view action,
                                                      kavro_os::window::Context* window) {
    const std::optional<Parts> parts = open_parts(host);
    if (!parts) {
        return tl::unexpected(commands::CommandError{"No project is open in the editor."});
    }
    // Checked against the keymap's own definitions, which know "export" although the command table
    // does not.
    if (keymap::def(action) == nullptr) {
        return tl::unexpected(commands::CommandError{fmt::format("There is no action \"{}\".", action)});
    }
    if (action == "export") {
        export_window::open(host);
        return Done{};
    }
    // ImGui::GetTime needs a context, so without one the command gets time 0. Without a window the
    // clipboard text is still in the returned result for the caller to use.
    auto done =
        parts->commands.run(parts->session, action, {ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() : 0, {}});
    if (done && done->clipboard && window != nullptr) {
        window->set_clipboard_text(*done->clipboard);
    }
    return done;
}

}  // namespace kavro_editor::editor::keys

#include "kavro_editor/editor/keys.h"
#include "kavro_core/frame_grid.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor::keys {
namespace {

bool is_clipboard(std::string_view id) {
    return std::find(std::begin(CLIPBOARD_ACTIONS), std::end(CLIPBOARD_ACTIONS), id) != std::end(CLIPBOARD_ACTIONS);
}

}  // namespace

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

bool blocked(const EditorState& state) {
    return state.ps_draft || state.shortcuts_open || (state.export_win && !state.export_win->background) ||
           state.player_ui.ratio_menu_open || state.player_ui.quality_menu_open || state.open_menu ||
           state.layout_menu_at || state.attr_paste || state.link_ui.open || state.details_ui.crop.open ||
           state.details_ui.trim.open || state.timeline_view.axis_menu || state.timeline_view.link_menu ||
           state.timeline_view.link_window || state.timeline_view.heads.delete_ask || state.timelines_ui.menu ||
           state.timelines_ui.rename || state.timelines_ui.delete_ask || state.timelines_ui.media_menu ||
           language_row_open(state.captions_ui.languages);
}

std::optional<std::string> run(EditorState& state, std::string_view action, double now) {
    if (state.command_table.find(action) == nullptr) {
        return std::nullopt;  // "export" and ids outside the table
    }
    auto done = state.command_table.run(state, action, {now, {}});
    return done ? std::move(done->clipboard) : std::nullopt;
}

bool dispatch(EditorState& state, kavro_os::window::Context& window, double now) {
    const std::vector<std::string> pressed = window.pressed_keys();
    if (pressed.empty()) {
        return false;
    }
    const Plan todo = plan(keymap::current(), pressed);
    for (auto i = todo.used.rbegin(); i != todo.used.rend(); ++i) {
        window.take_key(*i);
    }
    std::optional<std::string> copied;
    bool export_asked = false;
    for (const std::string_view action : todo.actions) {
        if (action == "export") {
            export_asked = true;
        } else if (auto text = run(state, action, now)) {
            copied = std::move(text);
        }
    }
    if (copied) {
        window.set_clipboard_text(*copied);
    }
    return export_asked;
}

void handle(const Services& host, kavro_os::window::Context& window) {
    EditorState* state = host.project.editor();
    // A font list drawn in the last frame closes on Escape itself; the selection stays.
    const bool font_list = state != nullptr && std::exchange(state->text_ui.font_list_drawn, false);
    if (state == nullptr || ui::keyboard_taken() || host.sheets.settings_page()) {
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
    if (const auto comma = std::find(pressed.begin(), pressed.end(), "Mod+Comma"); comma != pressed.end()) {
        window.take_key(static_cast<std::size_t>(comma - pressed.begin()));
        host.sheets.open_settings(1);
        return;
    }
    if (blocked(*state)) {
        return;
    }
    if (state->player_ui.full_screen_wanted) {
        if (const auto esc = std::find(pressed.begin(), pressed.end(), "Escape"); esc != pressed.end()) {
            window.take_key(static_cast<std::size_t>(esc - pressed.begin()));
            state->player_ui.full_screen_wanted = false;
            return;
        }
    }
    if (dispatch(*state, window, ImGui::GetTime())) {
        export_window::open(host);
    }
}

tl::expected<Done, commands::CommandError> run_action(const Services& host, std::string_view action,
                                                      kavro_os::window::Context* window) {
    EditorState* state = host.project.editor();
    if (state == nullptr) {
        return tl::unexpected(commands::CommandError{"No project is open in the editor."});
    }
    if (keymap::def(action) == nullptr) {
        return tl::unexpected(commands::CommandError{fmt::format("There is no action \"{}\".", action)});
    }
    if (action == "export") {
        export_window::open(host);
        return Done{};
    }
    auto done =
        state->command_table.run(*state, action, {ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() : 0, {}});
    if (done && done->clipboard && window != nullptr) {
        window->set_clipboard_text(*done->clipboard);
    }
    return done;
}

}  // namespace kavro_editor::editor::keys

/*
 * Turns key presses and named action requests into editor commands. For keys, handle() first sorts
 * out the states that hold them back, then dispatch() lets plan() match the presses to actions,
 * takes the used ones from the window and runs the actions in order. run_action() is the direct
 * way in for one action by name and reports back what came of it. Both end in perform(), which
 * picks the command by id and notes its success and any copied text in a Ran. Opening the export
 * window needs the app, which perform() is not given, so "export" is handled by the callers.
 */
#include "kavro_editor/editor/keys.h"
#include "kavro_core/frame_grid.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_os/window.h"

namespace kavro_editor::editor::keys {
namespace {

using kavro_core::edits::layers::ArrangeStep;

/// The actions whose editor command this build does not have yet: a key or a tool call says so.
constexpr std::array<std::string_view, 5> NOT_BUILT = {"freeze", "compound", "uncompound", "speedPanel", "curvePanel"};

/// The player zoom steps of the zoom keys.
constexpr std::array<double, 10> PLAYER_ZOOMS = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8};

bool is_clipboard(std::string_view id) {
    return std::find(std::begin(CLIPBOARD_ACTIONS), std::end(CLIPBOARD_ACTIONS), id) != std::end(CLIPBOARD_ACTIONS);
}

/// One frame of the project: 1 / its frame rate (1/30 s without a usable one).
double frame_step(const EditorState& state) { return 1 / state.doc.frame_rate(); }

/// Steps the player zoom one place up or down the ladder (from wherever it is); zooming out to the smallest step
/// also centres the picture.
void zoom_player(ToolsUi& tools, int direction) {
    // The searches rely on PLAYER_ZOOMS being in ascending order. From 1.2, up gives 1.5 and down
    // gives 1; at either end the zoom stays on the last step. The 1e-9 makes a zoom that is a
    // rounding error away from a step count as that step, so a press from 1 really moves on to 1.5
    // or 0.75.
    const double z = tools.picture_zoom;
    double next = z;
    if (direction > 0) {
        const auto* up = std::upper_bound(PLAYER_ZOOMS.begin(), PLAYER_ZOOMS.end(), z + 1e-9);
        next = up == PLAYER_ZOOMS.end() ? PLAYER_ZOOMS.back() : *up;
    } else {
        const auto* down = std::lower_bound(PLAYER_ZOOMS.begin(), PLAYER_ZOOMS.end(), z - 1e-9);
        next = down == PLAYER_ZOOMS.begin() ? PLAYER_ZOOMS.front() : *(down - 1);
    }
    tools.picture_zoom = next;
    if (next == PLAYER_ZOOMS.front()) {
        tools.pan_x = 0;
        tools.pan_y = 0;
    }
}

/// The backwards shuttle: 1×, then 2, 4, 8 and 16× on each further press while it runs backwards.
void shuttle_back(EditorState& state) {
    // The speed is worked out from the old shuttle value before stop() is called and stored after
    // it, so the result does not depend on what stop() does to the shuttle. A backwards speed
    // below 1 goes to 1 first, and 16 stays 16.
    double speed = 1;
    if (state.shuttle < 0) {
        const double size = -state.shuttle;
        speed = size < 1 ? 1 : size < 2 ? 2 : size < 4 ? 4 : size < 8 ? 8 : 16;
    }
    if (state.playing) {
        state.stop();
    }
    state.shuttle = -speed;
    // Backwards movement is timed from this press, also when only the speed changed.
    state.reverse_clock = state.clock();
}

/// Escape leaves the innermost state, one per press.
void escape(EditorState& state) {
    // The order decides what one press closes: an effect preview, then a transition preview, a
    // timeline drag and an open compound. The selection is cleared only when none of these is
    // there.
    if (state.effects_ui.preview) {
        state.effects_ui.preview.reset();
    } else if (state.transitions_ui.preview) {
        state.transitions_ui.preview.reset();
    } else if (state.timeline_drag) {
        state.timeline_drag.reset();
    } else if (state.timeline_view.open_compound) {
        state.timeline_view.open_compound.reset();
    } else {
        state.editing.pick = Pick{};
    }
}

/// What running an action came to: whether the id is one this function knows, whether the command did its work
/// (false: refused or nothing to act on) and a copy's clipboard text.
struct Ran {
    // Both flags start out true, so a branch whose command reports no result leaves them alone and
    // counts as done.
    bool known = true;
    bool worked = true;
    std::optional<std::string> text;
};

Ran perform(EditorState& state, std::string_view a, double now) {
    Ran r;
    if (a == "copy") {
        r.worked = state.copy_selection();
        if (r.worked && state.editing.clipboard) {
            r.text = state.editing.clipboard->copied_text();
        }
    } else if (a == "cut") {
        // The copy is taken before the cut, while the selection still has its content, and its
        // text is passed on only if the cut worked.
        const auto copied = state.selection_copy();
        r.worked = state.cut_selection();
        if (r.worked && copied) {
            r.text = copied->copied_text();
        }
    } else if (a == "paste" || a == "pasteLook") {
        r.worked = state.paste_selection(a == "pasteLook" ? Look::Only : Look::Whole);
    } else if (a == "pasteInsert") {
        r.worked = state.paste_insert();
    } else if (a == "copyAttrs") {
        r.worked = state.copy_attributes();
    } else if (a == "pasteAttrs") {
        r.worked = state.open_paste_attributes();
    } else if (a == "playPause") {
        state.play_pause();
    } else if (a == "shuttleBack") {
        shuttle_back(state);
    } else if (a == "shuttleStop") {
        if (state.playing) {
            state.stop();
        }
        state.shuttle = 0;
        state.reverse_clock.reset();
    } else if (a == "shuttleForward") {
        state.shuttle_forward();
    } else if (a == "frameBack" || a == "frameForward") {
        state.seek(state.playhead + (a == "frameBack" ? -1 : 1) * frame_step(state));
    } else if (a == "manyBack" || a == "manyForward") {
        // At 25 frames a second with many_frames at 10, one press moves 10 × 0.04 = 0.4 s.
        const double step = frame_step(state) * static_cast<double>(state.many_frames);
        state.seek(state.playhead + (a == "manyBack" ? -step : step));
    } else if (a == "firstFrame") {
        state.seek(0);
    } else if (a == "lastFrame") {
        state.seek(state.length());
    } else if (a == "prevCutPoint" || a == "nextCutPoint") {
        r.worked = state.jump_cut_point(a == "nextCutPoint" ? 1 : -1);
    } else if (a == "prevCut" || a == "nextCut") {
        r.worked = state.step_cut(a == "nextCut" ? 1 : -1);
    } else if (a == "loop") {
        state.looping = !state.looping;
    } else if (a == "undo") {
        r.worked = state.undo().has_value();
    } else if (a == "redo") {
        r.worked = state.redo().has_value();
    } else if (a == "split") {
        r.worked = state.split_at_playhead();
    } else if (a == "splitAll") {
        r.worked = state.split_all();
    } else if (a == "deleteLeft" || a == "deleteRight") {
        r.worked = state.delete_side(a == "deleteLeft" ? Side::Left : Side::Right);
    } else if (a == "delete") {
        r.worked = state.delete_selection();
    } else if (a == "duplicate") {
        r.worked = state.duplicate_selection();
    } else if (a == "find") {
        state.left_tab = 2;  // the Text tab; its find-and-replace box comes with the text panel
    } else if (a == "toggleOff") {
        r.worked = state.toggle_off();
    } else if (a == "group") {
        r.worked = state.group_selected();
    } else if (a == "ungroup") {
        r.worked = state.ungroup_selected();
    } else if (a == "swapLeft" || a == "swapRight") {
        r.worked = state.swap_picked(a == "swapLeft" ? -1 : 1);
    } else if (a == "slipLeft" || a == "slipRight" || a == "slipLeftMore" || a == "slipRightMore") {
        // The two tests are independent: "slipLeftMore" ends in "More" for 5 frames and starts
        // with "slipLeft" for the minus sign, giving -5.
        const double frames = a.ends_with("More") ? 5 : 1;
        r.worked = state.slip_picked(a.starts_with("slipLeft") ? -frames : frames);
    } else if (a == "volumeUp" || a == "volumeDown") {
        r.worked = state.nudge_volume(a == "volumeUp" ? 0.1 : -0.1);
    } else if (a == "bringForward") {
        state.arrange(ArrangeStep::BringForward);
    } else if (a == "sendBackward") {
        state.arrange(ArrangeStep::SendBackward);
    } else if (a == "bringToFront") {
        state.arrange(ArrangeStep::BringToFront);
    } else if (a == "sendToBack") {
        state.arrange(ArrangeStep::SendToBack);
    } else if (a == "selectTool") {
        state.editing.tool = edit::Tool::Select;
    } else if (a == "bladeTool") {
        state.editing.tool = edit::Tool::Blade;
    } else if (a == "handTool") {
        state.editing.tool = edit::Tool::Hand;
    } else if (a == "selectLeft" || a == "selectRight") {
        r.worked = state.select_side(a == "selectLeft" ? Side::Left : Side::Right);
    } else if (a == "selectAll") {
        state.select_all();
    } else if (a == "deselect") {
        state.editing.pick = Pick{};
    } else if (a == "selectByClip") {
        r.worked = state.select_by_clip();
    } else if (a == "escape") {
        escape(state);
    } else if (a == "contextMenu") {
        // At the middle of the timeline's lanes as last drawn; before the timeline was ever drawn, at (400, 400).
        const auto at = state.timeline_view.last ? std::pair{state.timeline_view.last->lanes.center_x(),
                                                             state.timeline_view.last->lanes.center_y()}
                                                 : std::pair{400.0f, 400.0f};
        menus::open_for_pick(state, at.first, at.second, now);
    } else if (a == "zoomIn" || a == "zoomOut") {
        state.zoom_to(state.zoom * (a == "zoomIn" ? 2 : 0.5));
    } else if (a == "zoomFit") {
        (void)state.fit();
    } else if (a == "snapping") {
        state.editing.snapping = !state.editing.snapping;
    } else if (a == "magnet") {
        state.toggle_magnet();
    } else if (a == "linkage") {
        // transact() heeds this switch in own projects only, so in other kinds it is left as it
        // is.
        if (kavro_core::model::is_own(state.doc.project)) {
            state.editing.linkage = !state.editing.linkage;
        }
    } else if (a == "previewAxis") {
        state.editing.preview_axis = !state.editing.preview_axis;
        state.layer_drag.reset();
    } else if (a == "keyEverything") {
        const auto target = state.selected_key_target();
        // Without a selected target nothing is keyed and the action reports that it did not work.
        r.worked = target && state.key_everything(*target);
    } else if (a == "keyLanes") {
        state.key_lanes = !state.key_lanes;
    } else if (a == "addMarker" || a == "markerColour") {
        (void)state.add_marker_at_playhead(a == "markerColour");
    } else if (a == "nextMarker" || a == "prevMarker") {
        r.worked = state.go_to_marker(a == "nextMarker" ? 1 : -1);
    } else if (a == "setIn" || a == "setOut") {
        state.set_point(a == "setOut" ? Point::Out : Point::In);
    } else if (a == "goIn" || a == "goOut") {
        state.go_to_point(a == "goOut" ? Point::Out : Point::In);
    } else if (a == "clearInOut") {
        state.mark_in.reset();
        state.mark_out.reset();
    } else if (a == "playerZoomIn" || a == "playerZoomOut") {
        zoom_player(state.tools_ui, a == "playerZoomIn" ? 1 : -1);
    } else if (a == "playerFit") {
        state.tools_ui.picture_zoom = 1;
        state.tools_ui.pan_x = 0;
        state.tools_ui.pan_y = 0;
    } else if (a == "rulers") {
        state.tools_ui.rulers = !state.tools_ui.rulers;
    } else if (a == "rulerGuides") {
        state.tools_ui.ruler_guides = !state.tools_ui.ruler_guides;
    } else if (a.starts_with("tab")) {
        // The place in this list is the tab number stored in left_tab, so the order matters:
        // "tabText" is 2, the same number the "find" action sets. An id that begins with "tab" but
        // is not listed leaves the current tab alone.
        static constexpr std::array<std::string_view, 9> TABS = {"tabMedia",    "tabAudio",   "tabText",
                                                                 "tabStickers", "tabEffects", "tabTransitions",
                                                                 "tabCaptions", "tabFilters", "tabAdjustment"};
        const auto* it = std::find(TABS.begin(), TABS.end(), a);
        r.known = it != TABS.end();
        if (r.known) {
            state.left_tab = static_cast<std::uint8_t>(it - TABS.begin());
        }
    } else if (std::find(NOT_BUILT.begin(), NOT_BUILT.end(), a) != NOT_BUILT.end()) {
        // Reported as not worked, so run_action() hands the message said here back as its error.
        r.worked = false;
        if (const auto* def = keymap::def(a)) {
            state.say(fmt::format("{}: not in this build yet.", def->label));
        }
    } else {
        // The callers deal with "export" before they get to perform().
        r.known = false;  // "export" and ids outside the table
    }
    return r;
}

}  // namespace

// Works on the names alone and changes nothing, leaving it to dispatch() to take the keys and run
// the actions. Presses without an action are not listed as used, so they stay in the window.
Plan plan(const keymap::Keymap& keymap, std::span<const std::string> pressed) {
    Plan out;
    for (std::size_t i = 0; i < pressed.size(); ++i) {
        const auto action = keymap.action_for(pressed[i]);
        if (!action) {
            continue;
        }
        // Noted before the repeat check, so a dropped clipboard repeat is still taken from the
        // window. Two paste presses around an unassigned key give used 0 and 2 but a single paste;
        // two presses of a frame step stay two steps.
        out.used.push_back(i);
        if (is_clipboard(*action) && std::find(out.actions.begin(), out.actions.end(), *action) != out.actions.end()) {
            continue;
        }
        out.actions.push_back(*action);
    }
    return out;
}

bool blocked(const EditorState& state) {
    // While one of these menus, windows or drafts is open, handle() runs no editor action and
    // leaves the presses untaken. An export window sent to the background does not count.
    return state.ps_draft || state.shortcuts_open || (state.export_win && !state.export_win->background) ||
           state.player_ui.ratio_menu_open || state.player_ui.quality_menu_open || state.open_menu ||
           state.layout_menu_at || state.attr_paste || state.link_ui.open || state.crop_win || state.trim_win ||
           state.timeline_view.axis_menu || state.timeline_view.link_menu || state.timeline_view.link_window;
}

std::optional<std::string> run(EditorState& state, std::string_view action, double now) {
    return perform(state, action, now).text;
}

// Returns true when the export window was asked for, which the caller then opens. The presses are
// taken before any action runs.
bool dispatch(EditorState& state, kavro_os::window::Context& window, double now) {
    const std::vector<std::string> pressed = window.pressed_keys();
    if (pressed.empty()) {
        return false;
    }
    const Plan todo = plan(keymap::current(), pressed);
    // Taken from the last to the first, so that removing one press does not shift the indices
    // still to come.
    for (auto i = todo.used.rbegin(); i != todo.used.rend(); ++i) {
        window.take_key(*i);
    }
    std::optional<std::string> copied;
    bool export_asked = false;
    for (const std::string_view action : todo.actions) {
        if (action == "export") {
            export_asked = true;
        } else if (auto text = run(state, action, now)) {
            // With several copies in one frame the last text wins, and the clipboard is written
            // once after the loop.
            copied = std::move(text);
        }
    }
    if (copied) {
        window.set_clipboard_text(*copied);
    }
    return export_asked;
}

void handle(app::KavroApp& app, kavro_os::window::Context& window) {
    EditorState* state = app.editor();
    // Text entry and an open settings page keep their keys: nothing is read or taken here.
    if (state == nullptr || ui::keyboard_taken() || app.settings_sheet().page()) {
        return;
    }
    const std::vector<std::string> pressed = window.pressed_keys();
    // Checked ahead of blocked(), so the settings open even over an editor menu or window. The
    // other presses of that frame are not run.
    if (const auto comma = std::find(pressed.begin(), pressed.end(), "Mod+Comma"); comma != pressed.end()) {
        window.take_key(static_cast<std::size_t>(comma - pressed.begin()));
        app.sheets().open_settings(1);
        return;
    }
    if (blocked(*state)) {
        return;
    }
    // In full screen, Escape only leaves that mode. Taking it here keeps it from reaching
    // escape(), which would also close a preview or clear the selection.
    if (state->player_ui.full_screen_wanted) {
        if (const auto esc = std::find(pressed.begin(), pressed.end(), "Escape"); esc != pressed.end()) {
            window.take_key(static_cast<std::size_t>(esc - pressed.begin()));
            state->player_ui.full_screen_wanted = false;
            return;
        }
    }
    if (dispatch(*state, window, ImGui::GetTime())) {
        export_window::open(app);
    }
}

// Runs one action by id without a key press, so neither the keymap nor the checks in handle() are
// involved. The result carries the copied text and whatever the editor said; a refusal comes back
// as an error text.
tl::expected<Done, std::string> run_action(app::KavroApp& app, std::string_view action,
                                           kavro_os::window::Context* window) {
    EditorState* state = app.editor();
    if (state == nullptr) {
        return tl::unexpected(std::string("No project is open in the editor."));
    }
    // Looked up first, so an unknown id is answered with an error before any state is touched.
    const keymap::Def* def = keymap::def(action);
    if (def == nullptr) {
        return tl::unexpected(fmt::format("There is no action \"{}\".", action));
    }
    if (action == "export") {
        export_window::open(app);
        return Done{};
    }
    // Comparing the count before and after tells a message of this action from an older one that
    // is still in the list.
    const std::size_t said_before = state->messages.size();
    // ImGui's clock can only be read while a context exists; without one the time is given as 0.
    Ran ran = perform(*state, action, ImGui::GetCurrentContext() != nullptr ? ImGui::GetTime() : 0);
    std::string said;
    if (state->messages.size() > said_before) {
        said = state->messages.back();
    }
    // The editor's own words, such as a locked track message, are preferred over the general
    // sentence.
    if (!ran.worked) {
        return tl::unexpected(said.empty() ? fmt::format("{}: there was nothing to act on.", def->label)
                                           : std::move(said));
    }
    // The window is optional: without one the copied text is not put on the clipboard, but it is
    // still returned to the caller.
    if (ran.text && window != nullptr) {
        window->set_clipboard_text(*ran.text);
    }
    return Done{std::move(ran.text), std::move(said)};
}

}  // namespace kavro_editor::editor::keys

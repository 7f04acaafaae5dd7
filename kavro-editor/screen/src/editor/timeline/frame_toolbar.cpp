// The timeline's toolbar: the tool menu, undo and redo, the editing buttons and the keyframe button from the left;
// the zoom controls and the mode buttons (linkage, preview axis, snapping, magnet, recorders) from the right.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/timeline/frame.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace {

// A tooltip with the current key of an action after it, when it has one.
std::string with_key(std::string text, std::string_view action) {
    const auto key = keymap::shortcut_label(action);
    // An action without a key gives back the bare text, so no stray space trails it in the
    // tooltip.
    return key.empty() ? text : text + " " + key;
}

}  // namespace

// Draws one 28-point square button whose top sits 2 points below the top of the band, and returns
// true on a click while `enabled`. `left` is an absolute x, not an offset into the band. The `on`
// background is filled first so that the icon lies over it.
bool Frame::bar_button(const ui::Ui& bar, float left, std::string_view icon, std::string_view label, bool enabled,
                       bool on) {
    const float y0 = r_.min_y;
    const ui::Rect rect{left, y0 + 2, left + 28, y0 + 30};
    if (on) {
        ui::fill_rect(bar, rect, colors_.field, 6);
    }
    // Disabled wins over `on`: a button that is both keeps its filled background but gets the
    // disabled ink.
    const ui::Color ink = !enabled ? colors_.ink_disabled : on ? colors_.accent_ink : colors_.ink_soft;
    return view::icon_btn(bar, ed_, rect, icon, label, ink, 16, enabled).clicked && enabled;
}

void Frame::bar_separator(const ui::Ui& bar, float x) {
    const float y0 = r_.min_y;
    ui::fill_rect(bar, {x, y0 + 7, x + 1, y0 + 21}, colors_.border);
}

// The left groups are placed from `r_.min_x` and the right ones from `r_.max_x`, so a wider band
// only widens the space between them. All offsets are fixed numbers: moving a button means
// checking its neighbours and the separators.
void Frame::toolbar() {
    const ui::Ui bar = ui_.child("tl-toolbar");
    tool_menu(bar);
    bar_separator(bar, r_.min_x + 50);
    history_buttons(bar);
    bar_separator(bar, r_.min_x + 125);
    edit_buttons(bar);
    // 284 is the next 30-point slot after the last editing button, which starts at 254.
    keyframe_button(bar, r_.min_x + 284, r_.min_y);
    // Zoom controls first, each working on the scale the one before it left.
    zoom_controls(bar);
    bar_separator(bar, r_.max_x - 246);
    mode_buttons(bar);
}

// The tool button: the tool's icon with a small chevron; a click swaps select and blade (hand goes back to select).
void Frame::tool_menu(const ui::Ui& bar) {
    const float x0 = r_.min_x;
    const float y0 = r_.min_y;
    // Both tables are indexed by the numeric value of the tool, so their order has to follow
    // `edit::Tool`. The `% 3` at each use keeps the index within the three entries.
    static constexpr std::string_view TOOL_ICONS[] = {"mouse-pointer-2", "kv-split", "hand"};
    static constexpr std::string_view TOOL_LABELS[] = {"Select tool (A)", "Blade tool (B)", "Hand tool (H)"};
    const auto tool = static_cast<std::size_t>(session_.editing.tool);
    const ui::Rect tool_rect{x0 + 8, y0 + 2, x0 + 42, y0 + 30};
    const ui::Response tool_hit =
        widgets::hit(bar, tool_rect, bar.id_of("ed-tool-menu"), TOOL_LABELS[tool % 3], widgets::Sense::Click);
    if (tool_hit.hovered) {
        ui::fill_rect(bar, tool_rect, colors_.raised, 6);
        ui::tooltip(bar, TOOL_LABELS[tool % 3]);
    }
    icons::paint(bar, {x0 + 12, y0 + 8, x0 + 28, y0 + 24}, TOOL_ICONS[tool % 3], colors_.ink_soft, 16);
    icons::paint(bar, {x0 + 29.5f, y0 + 11.5f, x0 + 38.5f, y0 + 20.5f}, "chevron-down", colors_.ink_dim, 9);
    // The click is handled after painting, so the new tool's icon shows from the next frame on.
    if (tool_hit.clicked) {
        session_.editing.tool = session_.editing.tool == edit::Tool::Select ? edit::Tool::Blade : edit::Tool::Select;
    }
}

void Frame::history_buttons(const ui::Ui& bar) {
    const float x0 = r_.min_x;
    const float y0 = r_.min_y;
    const auto& undo_steps = session_.editing.history.undo_steps();
    const auto& redo_steps = session_.editing.history.redo_steps();
    run_command(bar, x0 + 59, "undo-2", "Undo", "undo");
    run_command(bar, x0 + 89, "redo-2", "Redo", "redo");
    // `run_command` hands back no rectangle, so these repeat what `bar_button` makes from offsets
    // 59 and 89. If a button moves, its rectangle here has to move with it.
    const ui::Rect undo_rect{x0 + 59, y0 + 2, x0 + 87, y0 + 30};
    const ui::Rect redo_rect{x0 + 89, y0 + 2, x0 + 117, y0 + 30};
    if (const auto p = ui::pointer()) {
        // Whether the command is enabled is not asked here, so the tooltip also shows over a
        // greyed button. With a last step labelled "Split" it reads "Undo Split" and then the key;
        // with no steps it is plain "Undo".
        if (undo_rect.contains(p->first, p->second)) {
            ui::tooltip(bar, with_key(undo_steps.empty() ? "Undo" : "Undo " + undo_steps.back().label, "undo"));
        } else if (redo_rect.contains(p->first, p->second)) {
            ui::tooltip(bar, with_key(redo_steps.empty() ? "Redo" : "Redo " + redo_steps.back().label, "redo"));
        }
    }
}

// The editing buttons run their rows of the command table: the same command and rule as the keys and menus.
void Frame::run_command(const ui::Ui& bar, float left, std::string_view icon, std::string_view label,
                        std::string_view id) {
    const commands::Table& table = p_.commands;
    // The rule is asked at the moment each button is drawn. A command run by one button has
    // therefore already changed the session when the buttons after it ask theirs, as with undo
    // followed by redo.
    if (bar_button(bar, left, icon, label, table.enabled(session_, id))) {
        (void)table.run(session_, id);
    }
}

void Frame::edit_buttons(const ui::Ui& bar) {
    const float x0 = r_.min_x;
    // The last argument is the id looked up in the command table, for the rule and for the run
    // alike. Starts are 30 points apart and buttons 28 wide, which leaves 2 points between them.
    run_command(bar, x0 + 134, "kv-split", "Split", "split");
    run_command(bar, x0 + 164, "kv-delete-left", "Delete left", "deleteLeft");
    run_command(bar, x0 + 194, "kv-delete-right", "Delete right", "deleteRight");
    run_command(bar, x0 + 224, "trash-2", "Delete", "delete");
    run_command(bar, x0 + 254, "kv-marker", "Add a marker", "addMarker");
}

// Paints itself instead of going through `bar_button`, because its label, tooltip and enabled
// state all follow the state word the session reports.
void Frame::keyframe_button(const ui::Ui& bar, float left, float y0) {
    struct Look {
        std::string_view label;
        std::string tip;
        bool enabled;
    };
    // The key of the command is shown as this system writes it (and as the user may have changed it).
    const std::string key = keymap::shortcut_label("keyEverything");
    const auto keyed = [&](std::string_view text) {
        return key.empty() ? std::string(text) : fmt::format("{} ({})", text, key);
    };
    const std::string add_tip = keyed("Keyframe every value of the selected clip at the playhead");
    const std::string_view word = session_.key_button_state();
    // A word that matches none of the four falls to the last row: the add label and tip, but
    // disabled.
    const Look look = word == "none"     ? Look{"Add keyframe", "Select a clip to keyframe it", false}
                      : word == "off"    ? Look{"Add keyframe", "Move the playhead onto it to set a keyframe.", false}
                      : word == "add"    ? Look{"Add keyframe", add_tip, true}
                      : word == "remove" ? Look{"Delete keyframe", keyed("Delete the keyframes at the playhead"), true}
                                         : Look{"Add keyframe", add_tip, false};
    const bool on = word == "remove";
    const ui::Rect rect{left, y0 + 2, left + 28, y0 + 30};
    // The label is part of the id, so the add and the delete state are separate widgets. A
    // disabled button still senses hovering, which lets its tooltip tell the user what to do
    // first.
    const ui::Response r = widgets::hit(bar, rect, bar.id_of("ed-icon", look.label), look.label,
                                        look.enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (on) {
        ui::fill_rect(bar, rect, colors_.field, 6);
    } else if (look.enabled && r.hovered) {
        ui::fill_rect(bar, rect, colors_.raised, 6);
    }
    const ui::Color ink = !look.enabled ? colors_.ink_disabled : on ? colors_.accent_ink : colors_.ink_soft;
    icons::paint(bar, rect, "diamond", ink, 15);
    if (r.hovered) {
        ui::tooltip(bar, look.tip);
    }
    if (r.clicked && look.enabled) {
        (void)session_.toggle_keys_at_playhead();
    }
}

void Frame::zoom_controls(const ui::Ui& bar) {
    const float xr = r_.max_x;
    const float y0 = r_.min_y;
    if (bar_button(bar, xr - 36, "zoom-in", "Zoom the timeline in", true)) {
        p_.services.zoom_to(p_.zoom * 2);
    }
    if (bar_button(bar, xr - 208, "zoom-out", "Zoom the timeline out", true)) {
        p_.services.zoom_to(p_.zoom * 0.5);
    }
    if (bar_button(bar, xr - 238, "kv-zoom-fit", "Fit the whole video", true)) {
        (void)p_.services.fit();
    }
    // The hit area is 136 points wide, and the track is inset by 10 at both ends, which leaves 116
    // points of travel.
    const ui::Rect slider{xr - 176, y0 + 5, xr - 40, y0 + 27};
    const ui::Response zoom = widgets::hit(bar, slider, bar.id_of("ed-zoom"), "Zoom", widgets::Sense::Click);
    const int value = slider_value(p_.zoom);
    ui::fill_rect(bar, {slider.min_x + 10, slider.center_y() - 1.5f, slider.max_x - 10, slider.center_y() + 1.5f},
                  colors_.shade, 2);
    // Value 0 puts the knob's centre 10 points into the slider, 50 puts it at 68 and 100 at 126.
    const float knob = slider.min_x + 10 + (slider.width() - 20) * static_cast<float>(value) / 100;
    ui::fill_rect(bar, {knob - 5, slider.center_y() - 5, knob + 5, slider.center_y() + 5}, colors_.ink_strong, 5);
    // A press alone already moves the scale to the pointer, and a drag goes on from there. The
    // pointer can be absent, so it is checked before it is read.
    if ((zoom.pressed || zoom.dragged) && ui::pointer()) {
        // The inverse of the knob formula: a pointer 39 points into the slider gives (39 - 10) /
        // 116 = 0.25, so value 25. Dragging past either end holds at 0 or 1, and the minimum
        // divisor of 1 rules out a division by zero.
        const double p =
            std::clamp((ui::pointer()->first - slider.min_x - 10) / std::max(slider.width() - 20, 1.0f), 0.0f, 1.0f);
        const double next = slider_scale(static_cast<int>(std::lround(100 * p)));
        p_.services.zoom_to(next);
    }
}

void Frame::mode_buttons(const ui::Ui& bar) {
    const float xr = r_.max_x;
    const float y0 = r_.min_y;
    const bool own = this->own();
    // The lit state comes from the session's rules, while a click flips the stored setting.
    // Outside an own project the button is greyed and the setting stays as it is.
    if (bar_button(bar, xr - 340, "kv-linkage", "Linkage", own, session_.rules().follows())) {
        session_.editing.linkage = !session_.editing.linkage;
    }
    View& view = p_.view;
    // A menu chevron flips its menu open, anchored 120 points left of the chevron and under the band.
    auto chevron = [&](float left, std::string_view label, std::optional<std::pair<float, float>>& menu) {
        const ui::Rect more{left, y0 + 3, left + 14, y0 + 29};
        // The label doubles as the widget id, so two chevrons must not share one.
        const ui::Response r = widgets::hit(bar, more, bar.id_of(label), label, widgets::Sense::Click);
        icons::paint(bar, more, "chevron-down", colors_.ink_dim, 9);
        if (r.clicked) {
            menu = menu ? std::nullopt : std::optional(std::pair{left - 120, y0 + 33});
        }
    };
    chevron(xr - 312, "Linkage — more", view.link_menu);
    if (bar_button(bar, xr - 296, "kv-axis", "Preview axis", true, session_.editing.preview_axis)) {
        session_.editing.preview_axis = !session_.editing.preview_axis;
        // Dropped whichever way the mode changes, so a time hovered under the old mode does not
        // carry over into the new one.
        view.hover_time.reset();
    }
    chevron(xr - 268, "Preview axis — more", view.axis_menu);
    if (bar_button(bar, xr - 370, "kv-snap", "Snapping", true, session_.editing.snapping)) {
        session_.editing.snapping = !session_.editing.snapping;
    }
    if (bar_button(bar, xr - 400, "kv-magnet", "Main track magnet", own, session_.rules().ripples())) {
        session_.toggle_magnet();
    }
    bar_separator(bar, xr - 409);
    // Lyric projects grey both recorder buttons.
    const bool records = !lyric();
    // Stored anew on each draw for use outside this method. It must equal the rectangle
    // `bar_button` makes from the same left edge: 446 - 28 = 418.
    p_.view.recorder_button = ui::Rect{xr - 446, y0 + 2, xr - 418, y0 + 30};
    // `recorder_open` may be unset, so it is tested before it is called; unset counts as closed
    // and leaves the button unlit.
    if (bar_button(bar, xr - 446, "mic", "Record a voiceover", records,
                   p_.services.recorder_open && p_.services.recorder_open())) {
        p_.services.toggle_recorder();
    }
    if (bar_button(bar, xr - 478, "monitor-play", "Record screen", records)) {
        p_.services.open_screen_recorder();
    }
}

}  // namespace kavro_editor::editor::timeline

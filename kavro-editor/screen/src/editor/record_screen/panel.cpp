// The record-screen panel (what to record, the recording options, Start), the countdown disc, the saving card and
// the recording bar.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/record_screen/panel_rows.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/system_words.h"

namespace kavro_editor::editor::record_screen {
namespace {

using namespace panel_rows;

bool escape_pressed(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
}

// One titled box of 40-point rows; gives each row's rectangle and the box's bottom.
std::pair<std::vector<ui::Rect>, float> section(const ui::Ui& ui, const tokens::Ed& ed, std::string_view title,
                                                int rows, float x, float y, float w) {
    // With y at 100 and two rows, the title centres on 108, the well runs from 120 to 208 and the
    // rows take 124–164 and 164–204, which leaves 4 points free above the first row and below the
    // last.
    view::text(ui, widgets::LEFT_CENTER, title, 590, ed.text_muted, x, y + 8, 11.5f);
    const float bottom = y + 20 + 40.0f * float(rows) + 8;
    ui::fill_rect(ui, {x, y + 20, x + w, bottom}, ed.well, 10);
    std::vector<ui::Rect> out;
    for (int k = 0; k < rows; ++k) {
        const float top = y + 24 + 40.0f * float(k);
        if (k > 0) ui::line(ui, x + 12, top, x + w - 12, top, ed.line, 1);
        out.push_back({x + 12, top, x + w - 12, top + 40});
    }
    return {out, bottom};
}

// The card's header: its icon and title, and the Permissions and close buttons; false when the card closed.
bool header(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& c, ScreenUi& s) {
    const float L = c.min_x;
    const float T = c.min_y;
    const float R = c.max_x;
    icons::paint(ui, {L + 22, T + 18, L + 44, T + 40}, "monitor-play", ed.accent, 18);
    view::text(ui, widgets::LEFT_CENTER, "Record screen", 590, ed.text, L + 52, T + 29, 16);
    if (view::icon_btn(ui, ed, {R - 72, T + 18, R - 48, T + 42}, "shield-check", "Permissions", ed.text_soft, 15, true)
            .clicked) {
        // The accesses are read again before their card is shown, as they may have changed since
        // the panel opened.
        refresh_access(s);
        s.show_permissions = true;
    }
    if (view::icon_btn(ui, ed, {R - 42, T + 18, R - 18, T + 42}, "x", "Close Record screen", ed.text_soft, 14, true)
            .clicked) {
        // Closing drops the pick as well, as Escape does in card(); the false then makes card()
        // stop before it draws the rest.
        s.open = false;
        s.picking.reset();
        return false;
    }
    return true;
}

// The footer: what stops a recording, and Start.
void footer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& c, float F, EditorState& state) {
    const ScreenUi& s = state.screen_ui;
    view::text(ui, widgets::LEFT_CENTER,
               s.portal ? "The desktop asks what to share when you start \u2014 stop it from the recording bar"
                        : "Ctrl+Shift+2 stops it any time \u2014 Kavro\u2019s own windows are never in the picture",
               400, ed.text_muted, c.min_x + 22, F + 32, 11.5f);
    // These match conditions that start_screen_recording() checks itself, so the button looks
    // disabled where a click would be turned down. A missing access or low storage is not checked
    // here and comes back through s.error after the click.
    const bool enabled = s.picked_source.has_value() && state.doc.project.kind != kavro_core::model::Kind::Lyric;
    const ui::Rect start{c.max_x - 22 - 176, F + 14, c.max_x - 22, F + 50};
    const auto h = widgets::hit(ui, start, ui.id_of("ed-screen-record"), "Start recording",
                                enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, start, !enabled ? ed.text_disabled : h.hovered ? ed.accent_pressed : ed.accent, 18);
    // The record mark is a white disc 14 points across with a red one of 9 points centred in it.
    ui::fill_rect(ui, {start.min_x + 15, start.center_y() - 7, start.min_x + 29, start.center_y() + 7}, ui::WHITE, 7);
    ui::fill_rect(ui, {start.min_x + 17.5f, start.center_y() - 4.5f, start.min_x + 26.5f, start.center_y() + 4.5f},
                  ui::Color::hex(0xE5484D), 4.5f);
    view::text(ui, widgets::LEFT_CENTER, "Start recording", 590, ui::WHITE, start.min_x + 38, start.center_y(), 13);
    // A start that goes through leaves s.open true; the panel gives way because the phase is then
    // CountingDown, which panel() tests first.
    if (enabled && h.clicked) state.start_screen_recording();
}

// Draws from the top down, with y carrying the next free height past the error box. The result is
// true when an option row reports a change; picking a source, switching the pills or pressing
// Start does not count.
bool card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, const ui::Rect& c, EditorState& state,
          record::RecordPrefs& prefs) {
    ScreenUi& s = state.screen_ui;
    const float L = c.min_x;
    const float R = c.max_x;
    widgets::modal_card(ui, content, c,
                        {"ed-screen-backdrop", "Close Record screen", "ed-screen-card", "Record screen", ed.card, 14});
    ui::stroke_rect(ui, c, ed.line, 14, 1);
    if (escape_pressed(ui)) {
        s.open = false;
        s.picking.reset();
        return false;
    }
    if (!header(ui, ed, c, s)) return false;
    // The footer takes the bottom 64 points, and the source list ends 16 above it.
    const float F = c.max_y - 64;
    ui::line(ui, L, F, R, F, ed.line, 1);
    float y = c.min_y + 58;
    if (s.error) {
        // A sentence of what would give an access, and how to record without it, runs over more than one line: the
        // box grows to hold it whole, left of its button.
        const std::string said = s.error->text();
        const fonts::FontId font = fonts::sf(510, 12.5f);
        // The text starts 34 in from the left and ends 12 short of the button: 612 points on a
        // card 780 wide. It is measured before the box is filled, since the box and everything
        // below depend on its height: 15 points of text keep the minimum of 40, 30 points give 46.
        const float text_w = (R - 134) - (L + 34);
        const float text_h = widgets::wrapped_size(font, said, text_w).second;
        const ui::Rect box{L + 22, y, R - 22, y + std::max(40.0f, text_h + 16)};
        ui::fill_rect(ui, box, ed.orange.times(0.18f), 8);
        widgets::paragraph(ui, said, font, ed.text, L + 34, box.center_y() - text_h / 2, text_w);
        const ui::Rect again{R - 122, box.center_y() - 14, R - 32, box.center_y() + 14};
        if (view::btn(ui, ed, again, "Try again", std::nullopt, "ed-screen-again").clicked) {
            // Listing again clears the error first, so the box goes away unless the listing fails
            // anew.
            state.refresh_sources();
        }
        y = box.max_y + 10;
    }
    view::text(ui, widgets::LEFT_CENTER, "WHAT TO RECORD", 590, ed.text_muted, L + 22, y + 8, 11.5f);
    // A click here changes s.windows before the second pill and the source list are drawn, so both
    // already follow it in this frame.
    if (pill(ui, ed, {L + 22, y + 22, L + 110, y + 50}, ui.id_of("ed-screen-kind", 0), "Screens", !s.windows)) {
        s.windows = false;
    }
    if (pill(ui, ed, {L + 118, y + 22, L + 206, y + 50}, ui.id_of("ed-screen-kind", 1), "Windows", s.windows)) {
        s.windows = true;
    }
    // The 66 is three gaps of 22: left, middle and right. On a card 780 wide, 714 points remain,
    // of which the list takes 342.72 and the right column 371.28.
    const float lw = 0.48f * (R - L - 66);
    const ui::Rect list{L + 22, y + 60, L + 22 + lw, F - 16};
    ui::fill_rect(ui, list, ed.well, 10);
    source_rows(ui, ed, list, s);

    // The right column: sound, camera and the recording's options, in that order; the camera's second row shows
    // from the frame after one is chosen.
    const float cx = L + 22 + lw + 22;
    const float cw = R - 22 - cx;
    // Read once, before camera_rows() can change the choice, so that the number of rectangles made
    // and the flag passed along with them agree for the whole frame.
    const bool had_camera = s.camera.has_value();
    const auto [sound, sound_bottom] = section(ui, ed, "SOUND", 2, cx, y, cw);
    const auto [camera, camera_bottom] = section(ui, ed, "CAMERA", had_camera ? 2 : 1, cx, sound_bottom + 14, cw);
    const auto [recording, recording_bottom] = section(ui, ed, "RECORDING", 4, cx, camera_bottom + 14, cw);
    (void)recording_bottom;
    bool changed = sound_rows(ui, ed, sound, s, prefs);
    // The call stands left of the || so that it always runs. The other way round, a change in an
    // earlier section would skip drawing these rows for that frame.
    changed = camera_rows(ui, ed, camera, had_camera, state) || changed;
    changed = recording_rows(ui, ed, recording, s) || changed;
    footer(ui, ed, c, F, state);
    return changed;
}

}  // namespace

// Shows one thing at a time: the countdown, the saving card, the permissions or the panel itself,
// in that order. Each branch that begins a floating layer must end it before returning. Only the
// panel's own card can make the result true.
bool panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& content, EditorState& state,
           record::RecordPrefs& prefs) {
    ScreenUi& s = state.screen_ui;
    const float cx = content.center_x();
    const float cy = content.center_y();
    if (s.phase == Phase::CountingDown) {
        // Returning here matters as much as drawing nothing: s.open is still true during the
        // countdown, so falling through would bring the panel back just before the capture.
        if (s.countdown == 0) return false;  // gone before the capture starts
        const ui::Ui layer = ui::begin_floating(ui.gui(), "ed-screen-count", {cx - 64, cy - 64, cx + 64, cy + 64});
        // A corner radius of 64 on a square of 128 makes the disc.
        ui::fill_rect(layer, {cx - 64, cy - 64, cx + 64, cy + 64}, ui::Color{0, 0, 0, 180}, 64);
        view::text(layer, widgets::CENTER, fmt::format("{}", s.countdown), 590, ui::WHITE, cx, cy, 64);
        widgets::readable(layer, {cx - 64, cy - 64, cx + 64, cy + 64},
                          fmt::format("Recording starts in {}", s.countdown));
        ui::end_floating();
        return false;
    }
    // Stays up until tick_screen() takes the worker's result and sets the phase back to Idle.
    if (s.phase == Phase::Finishing) {
        const ui::Rect r{cx - 140, cy - 32, cx + 140, cy + 32};
        const ui::Ui layer = ui::begin_floating(ui.gui(), "ed-screen-saving", r);
        ui::fill_rect(layer, r, ed.card, 10);
        ui::stroke_rect(layer, r, ed.line, 10, 1);
        view::text(layer, widgets::CENTER, "Saving the recording\u2026", 590, ed.text, cx, cy, 13);
        widgets::readable(layer, r, "Saving the recording\u2026");
        ui::end_floating();
        return false;
    }
    // Tested before s.open, so the permissions take the panel's place while shown, and the panel
    // returns afterwards if it is still open.
    if (s.show_permissions) {
        const ui::Ui area = ui::begin_floating(ui.gui(), "ed-perms-area", content);
        permissions(area, ed, content, state);
        ui::end_floating();
        return false;
    }
    if (!s.open) return false;
    // At least 16 points stay free on either side: content 1000 wide gives a card of 780, content
    // 700 wide gives 668.
    const float w = std::min(content.width() - 32, 780.0f);
    const float h = std::min(content.height() - 32, 610.0f);
    const ui::Rect c{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    // The layer spans the whole content rather than the card, because the modal card is given that
    // full area as well.
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-screen-panel", content);
    const bool changed = card(area, ed, content, c, state, prefs);
    ui::end_floating();
    return changed;
}

}  // namespace kavro_editor::editor::record_screen

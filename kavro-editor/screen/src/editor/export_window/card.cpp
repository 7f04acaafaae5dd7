// The export card: the per-frame pass of the export window (poll, live picture, card, drop-down list, actions)
// and the card's frame and header. The settings view is in settings_view.cpp.
#include "editor/export_window/card.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "detail/interact.h"
#include "kavro_core/frames.h"
#include "kavro_core/utf8.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/export_window.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_export/job.h"
#include "kavro_os/fs.h"

namespace kavro_editor::editor::export_window {

namespace fs = std::filesystem;
namespace settings = kavro_export::settings;
using namespace std::chrono_literals;

// Accepts the key from either ImGui or the window's own list of pressed keys by name. Passing
// false leaves out ImGui's key repeat, so a held key counts once there.
bool key_pressed(const ui::Ui& ui, ImGuiKey key, std::string_view name) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false)) {
        return true;
    }
    const auto keys = ui.gui().window().pressed_keys();
    return std::find(keys.begin(), keys.end(), name) != keys.end();
}

namespace {

// The card's size for the view shown, centred on the screen and never larger than the screen less 40 points.
ui::Rect card_rect(const ui::Rect& screen, const ExportWin& win, const CardIn& in) {
    float w = 880;
    float h = 720;
    if (win.running) {
        w = 760;
        h = running_height(*win.running, in.frame);
    }
    // On a screen 800 wide the 880 of the settings view becomes 760, leaving 20 on each side.
    w = std::min(w, screen.width() - 40);
    h = std::min(h, screen.height() - 40);
    const float x = screen.center_x() - w / 2;
    const float y = screen.center_y() - h / 2;
    return {x, y, x + w, y + h};
}

// Draws the scrim, the card and its header, then one of three views: running, finished or
// settings. Nothing is carried out here; clicks are left in `out` for window() to act on once
// drawing is over.
void card(const ui::Ui& ui, const Ed& ed, const ui::Rect& screen, ExportWin& win, const CardIn& in, CardOut& out) {
    backdrop::scrim(ui, screen, ui::Color{0, 0, 0, 255}.times(0.59f));
    const ui::Rect c = card_rect(screen, win, in);
    ui::fill_rect(ui, {c.min_x - 2, c.min_y + 4, c.max_x + 2, c.max_y + 8}, ui::Color{0, 0, 0, 255}.times(0.24f), 14);
    ui::fill_rect(ui, c, ed.card, 12);
    ui::stroke_rect(ui, c, ed.line, 12, 1);
    // The whole card takes the pointer, so that clicks on its empty parts do not reach the editor below.
    widgets::hit_below(ui, c, ui.id_of("ed-export-card"), "Export window");

    // `result` is empty before an export ends and may hold a refusal instead of files. Only a
    // result with files counts as finished; a refusal shows the settings view again.
    const bool finished = !win.running && win.result && win.result->has_value();
    icons::paint(ui, {c.min_x + 20, c.min_y + 15, c.min_x + 36, c.min_y + 31}, "upload", ed.accent, 16);
    view::text(ui, widgets::LEFT_CENTER,
               win.running ? "Exporting"
               : finished  ? "Export finished"
                           : "Export",
               590, ed.text_strong, c.min_x + 44, c.min_y + 23, 14);
    // A running export has no close button here, so "close" is asked for from this header only
    // when nothing runs.
    if (!win.running && view::icon_btn(ui, ed, ui::Rect::xywh(c.max_x - 40, c.min_y + 9, 28, 28), "x", "Close export",
                                       ed.text_muted, 16, true)
                            .clicked) {
        out.action = "close";
    }
    ui::line(ui, c.min_x, c.min_y + 46, c.max_x, c.min_y + 46, ed.line, 1);
    ui::line(ui, c.min_x, c.max_y - FOOTER, c.max_x, c.max_y - FOOTER, ed.line, 1);

    if (win.running) {
        running_view(ui, ed, c, win, in, out);
    } else if (finished) {
        finished_view(ui, ed, c, win, in, out);
    } else {
        settings_left(ui, ed, c, win, in);
        settings_right(ui, ed, c, win, in, out);
        settings_footer(ui, ed, c, win, in, out);
    }
}

}  // namespace

// Releases what the window holds on the graphics side. The textures are freed by id through the
// window, so this has to run while `win` still exists; the player frees its own before it is
// dropped.
void discard(const Services& host, ExportWin& win) {
    auto& window = host.gui.window();
    if (win.live_tex) window.free_texture(win.live_tex->second.id);
    if (win.cover_tex) window.free_texture(win.cover_tex->second.id);
    win.live_tex.reset();
    win.cover_tex.reset();
    if (win.player) {
        win.player->free(window);
        win.player.reset();
    }
}

// Moves the last result out of the window into `ended`, replacing the one kept before. The folder
// is copied, as the window may stay open for another export.
void keep_ended(const Parts& parts) {
    if (!parts.win || !parts.win->result) {
        return;
    }
    ExportWin& win = *parts.win;
    parts.ended = Ended{std::move(*win.result), win.folder, std::move(win.result_files), std::move(win.result_rows)};
    // A moved-from optional still holds a value, so without the reset the card would go on showing
    // a finished export.
    win.result.reset();
    win.result_files.clear();
    win.result_rows.clear();
}

namespace {

// Carries out one action named by the card. An unknown name does nothing.
void act(const Services& host, const std::string& action) {
    const auto parts = open_parts(host);
    if (action == "start") {
        start(host);
        return;
    }
    if (action == "folder") {
        const auto chosen = host.dialogs.pick_folder();
        if (const auto problem = host.dialogs.take_problem()) {
            host.toasts.toast(*problem, true);
        }
        // The parts are looked up again after the folder dialog instead of trusting those from
        // before it, and the choice is dropped if the export window is gone by then.
        const auto now = open_parts(host);
        if (chosen && now && now->win) {
            ExportWin& win = *now->win;
            win.folder = *chosen;
            if (win.result && !*win.result) {
                win.result.reset();  // a refusal of the old folder no longer holds
            }
        }
        return;
    }
    if (!parts || !parts->win) {
        return;
    }
    ExportWin& win = *parts->win;
    // The order matters: discard() needs the window's textures and player, keep_ended() needs its
    // result, and the reset then destroys both. `win` must not be used after it.
    if (action == "close") {
        discard(host, win);
        keep_ended(*parts);
        parts->win.reset();
    } else if (action == "background") {
        // window() still polls the export on each pass but draws no card while this is set.
        win.background = true;
    } else if (action == "again") {
        // With the result moved away, the card falls back to the settings view. The player of the
        // old file goes too.
        keep_ended(*parts);
        if (win.player) {
            win.player->free(host.gui.window());
            win.player.reset();
        }
    } else if (action == "savepreset") {
        // Preferences are written only when a preset was really saved.
        if (save_named_preset(win)) {
            put_presets(host.prefs.prefs(), win);
            host.prefs.save();
        }
    } else if (action == "presets") {
        put_presets(host.prefs.prefs(), win);
        host.prefs.save();
    } else if (action == "reveal") {
        if (win.result && *win.result) {
            const auto files = result_list(**win.result);
            if (!files.empty()) {
                host.dialogs.reveal(files.front());
            }
        }
    }
}

}  // namespace
// Lists the files of a result, the single ones first and then the groups. The order is visible to
// the user: "reveal" shows the first entry, so an export with a cover and a video reveals the
// cover.
std::vector<fs::path> result_list(const ExportResult& r) {
    std::vector<fs::path> out;
    for (const auto* one : {&r.cover, &r.credits, &r.captions, &r.gif, &r.video, &r.sound}) {
        if (*one) out.push_back(**one);
    }
    out.insert(out.end(), r.caption_files.begin(), r.caption_files.end());
    out.insert(out.end(), r.stills.begin(), r.stills.end());
    out.insert(out.end(), r.files.begin(), r.files.end());
    return out;
}

// One pass per frame: poll, refresh textures, gather the card's input, draw, then act on what was
// clicked.
void window(const Services& host, const ui::Ui& ui, const ui::Rect& screen) {
    const auto parts = open_parts(host);
    if (!parts) {
        return;
    }
    // Polls before the check for an open card, so that a background export moves on as well.
    // `parts->win` is read only afterwards.
    poll(host);
    if (!parts->win || parts->win->background) {
        return;
    }
    ExportWin& win = *parts->win;
    cover_texture(host, win);
    upload_live(host, win);
    if (win.running) {
        // Keeps the progress moving, about ten frames a second, when there is no input to cause a
        // frame.
        ui.gui().window().repaint_after(100ms);
    }

    CardIn in;
    in.duration = std::max(parts->session.length(), 0.0);
    in.frame = parts->session.doc.frame();
    in.markers = parts->session.doc.markers.size();
    auto [main_pages, langs] = captions_out(parts->session);
    win.main_captions = main_pages;
    win.langs = std::move(langs);
    in.captions = win.main_captions || !win.langs.empty();
    in.mark_in = parts->session.mark_in;
    in.mark_out = parts->session.mark_out;
    in.rows = rows_left_out(parts->session);

    const Ed ed = Ed::of(host.prefs.prefs().night);
    CardOut out;
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-export-area", screen);
    card(area, ed, screen, win, in, out);
    ui::end_floating();

    // The open list is drawn after the card's area has ended, so that it lies above the card and
    // is not bound to it.
    if (!out.pending.empty()) {
        const Select open_list = std::move(out.pending.back());
        const Popped popped = popup(ui, ed, open_list, screen);
        if (popped.chosen) {
            // The choice goes to the setting named by the list's key, then the list closes. A
            // press outside or Escape closes it with the setting unchanged.
            apply(win, open_list.key, *popped.chosen);
            win.open_select.reset();
        } else if (popped.pressed_outside || key_pressed(ui, ImGuiKey_Escape, "Escape")) {
            win.open_select.reset();
        }
    } else {
        win.open_select.reset();  // the field of the open list is no longer drawn
    }
    if (out.reveal) {
        host.dialogs.reveal(*out.reveal);
    }
    if (out.action) {
        // Runs last because "close" destroys the window that `win` refers to.
        act(host, *out.action);
    }
}

}  // namespace kavro_editor::editor::export_window
